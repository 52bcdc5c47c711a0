/*
 * Builds the option panels of a workspace: each constructor creates its controls, lays them out,
 * ties sliders to their number edits and only then sets starting values, so that those values
 * reach the edits through the ties. Most pairs are tied by a TSliderEdit, with a TEditMap where
 * the shown number differs from the slider's position; the translucent panel connects its pairs
 * directly, from slider to edit. The panels do no image work and leave their buttons unconnected.
 * Beyond construction, the code converts the feather, switches the translucent panel between its
 * plain and advanced controls, and refills the history list.
 */
#include "workspaces/ExtractPanels.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/SliderEdit.h"
#include "engine/HistoryRecorder.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace {

// A new spin box holds 0, and setRange moves that up to Min when Min is higher, so a box for
// 1..1000 starts at 1.
QSpinBox* NewSpin(QWidget* Parent, const char* Name, int Min, int Max) {
    auto* Edit = new QSpinBox(Parent);
    Edit->setObjectName(Name);
    Edit->setRange(Min, Max);
    return Edit;
}

// A byte slider (0..255) shown as a percent: position × 100 div 255, typed percent back by
// Round(value × 255 / 100).
TEditMap PercentOfByte() {
    TEditMap Map;
    // The integer division cuts off the fraction: 255 shows 100, 128 shows 50 and 127 shows 49.
    // Position 1 shows 0, which is why the edits using this map accept 0 even where the slider
    // starts at 1.
    Map.ToEdit = [](int Position) { return double(Position * 100 / 255); };
    // Rounding goes to the nearest position, with ties to the even one in the default rounding
    // mode: 50 % is 127.5 and becomes 128, which shows as 50 again.
    Map.ToSlider = [](double Percent) { return int(std::nearbyint(Percent * 255 / 100)); };
    Map.EditToSlider = TEditMap::Leaving;
    return Map;
}

// A row of a label, a slider and its edit in Grid.
void AddRow(QGridLayout* Grid, QLabel* Label, QWidget* Slider, QWidget* Edit) {
    // The row is read once because rowCount() grows as widgets are added. The label spans both
    // columns, with the slider and edit beneath it, so each call uses two rows. An empty grid
    // already counts one row, so the first label lands in row 1.
    const int Row = Grid->rowCount();
    Grid->addWidget(Label, Row, 0, 1, 2);
    Grid->addWidget(Slider, Row + 1, 0);
    Grid->addWidget(Edit, Row + 1, 1);
}

} // namespace

// The square gives fine steps for small feathers and coarse ones for large: position 0 gives 1,
// 100 gives 6, 200 gives 21 and 445 gives 100.0125.
double CutFeatherFromSlider(int Position) {
    return 5 * (Position / 100.0) * (Position / 100.0) + 1;
}

// Solves the curve above for the position: 6 gives 100 × √(5 / 5) = 100, and 100 gives 444.97,
// rounded to 445. A feather below 1 is treated as 1 and gives 0, since the square root of a
// negative number would not convert to a usable position.
int SliderFromCutFeather(double Feather) {
    return int(std::nearbyint(100 * std::sqrt(std::max(Feather - 1, 0.0) / 5)));
}

TExtractBrushGroup::TExtractBrushGroup(QWidget* Parent) : QGroupBox(Parent) {
    setObjectName("GroupBox1");
    Label8 = NewLabel(this, "Label8");
    trbBrushSize = new TClickSlider("trbBrushSize", 1, 1000, TClickForm::B, this);
    edtBrushSize = NewSpin(this, "edtBrushSize", 1, 1000);
    Label5 = NewLabel(this, "Label5");
    trbBrushOpacity = new TClickSlider("trbBrushOpacity", 1, 255, TClickForm::B, this);
    edtBrushOpacity = NewNumberEdit(this, "edtBrushOpacity", 0, 100, 0, "%");
    LabelHardness = NewLabel(this, "LabelHardness");
    trbBrushHardness = new TClickSlider("trbBrushHardness", 0, 255, TClickForm::B, this);
    edtBrushHardness = NewNumberEdit(this, "edtBrushHardness", 0, 100, 0, "%");
    auto* Grid = new QGridLayout(this);
    AddRow(Grid, Label8, trbBrushSize, edtBrushSize);
    AddRow(Grid, Label5, trbBrushOpacity, edtBrushOpacity);
    AddRow(Grid, LabelHardness, trbBrushHardness, edtBrushHardness);
    new TSliderEdit(trbBrushSize, edtBrushSize);
    new TSliderEdit(trbBrushOpacity, edtBrushOpacity, PercentOfByte());
    new TSliderEdit(trbBrushHardness, edtBrushHardness, PercentOfByte());
    // This workspace's brushes show no hardness.
    for (QWidget* W : {static_cast<QWidget*>(LabelHardness), static_cast<QWidget*>(trbBrushHardness),
                       static_cast<QWidget*>(edtBrushHardness)})
        W->hide();
    // Set after the pair is tied, so the edit can follow to 100 %. Brush size gets no value here
    // and stays at the slider's minimum.
    trbBrushOpacity->setValue(255);
}

TMagicWandGroup::TMagicWandGroup(QWidget* Parent) : QGroupBox(Parent) {
    setObjectName("GrpMagicwand");
    LabelWand = NewLabel(this, "LabelWand");
    trbMagicwandFuzzy = new TClickSlider("trbMagicwandFuzzy", 1, 100, TClickForm::B, this);
    edtMagicwandFuzzy = NewSpin(this, "edtMagicwandFuzzy", 1, 100);
    Button4 = NewButton(this, "Button4");
    auto* Grid = new QGridLayout(this);
    AddRow(Grid, LabelWand, trbMagicwandFuzzy, edtMagicwandFuzzy);
    // The row count is read after AddRow has added its two rows, which puts the button below the
    // pair, across both columns.
    Grid->addWidget(Button4, Grid->rowCount(), 0, 1, 2);
    new TSliderEdit(trbMagicwandFuzzy, edtMagicwandFuzzy);
    trbMagicwandFuzzy->setValue(30);
}

TFreeTransformGroup::TFreeTransformGroup(QWidget* Parent) : QGroupBox(Parent) {
    setObjectName("GrpFreetransform");
    Button2 = NewButton(this, "Button2");
    Button3 = NewButton(this, "Button3");
    auto* Row = new QHBoxLayout(this);
    Row->addWidget(Button2);
    Row->addWidget(Button3);
}

TCuttingGroup::TCuttingGroup(QWidget* Parent) : QGroupBox(Parent) {
    setObjectName("grpCutting");
    Label3 = NewLabel(this, "Label3");
    // The upper end is the position nearest to a feather of 100, the edit's maximum. Changing the
    // curve or the edit's range means working out 445 again.
    trbFeather = new TClickSlider("trbFeather", 0, 445, TClickForm::A, this);
    edtfeather = NewNumberEdit(this, "edtfeather", 1.0, 100.0, 1);
    Button6 = NewButton(this, "Button6");
    Button5 = NewButton(this, "Button5");
    auto* Grid = new QGridLayout(this);
    AddRow(Grid, Label3, trbFeather, edtfeather);
    // Kept in a variable so both buttons share a row; asking for rowCount() again after the first
    // button would put the second one row lower.
    const int Row = Grid->rowCount();
    Grid->addWidget(Button6, Row, 0);
    Grid->addWidget(Button5, Row, 1);
    TEditMap Map;
    Map.ToEdit = CutFeatherFromSlider;
    Map.ToSlider = SliderFromCutFeather;
    Map.EditToSlider = TEditMap::Leaving;
    new TSliderEdit(trbFeather, edtfeather, Map);
    // 1.0 is what slider position 0 maps to, so the pair starts in agreement.
    edtfeather->setValue(1.0);
}

// Reads the edit rather than the slider because the edit is finer at large values: 50.0 lies
// nearest to position 313, which maps back to about 49.98.
double TCuttingGroup::Feather() const {
    return edtfeather->value();
}

TCutOutGroup::TCutOutGroup(QWidget* Parent) : QWidget(Parent) {
    setObjectName("pnCutOut");
    Label1 = NewLabel(this, "Label1");
    trbFuzzyness = new TClickSlider("trbFuzzyness", 1, 120, TClickForm::B, this);
    edtFuzzyness = NewSpin(this, "edtFuzzyness", 1, 120);
    Label2 = NewLabel(this, "Label2");
    trbHFuzzyness = new TClickSlider("trbHFuzzyness", 1, 120, TClickForm::B, this);
    edtHFuzzyness = NewSpin(this, "edtHFuzzyness", 1, 120);
    Button1 = NewButton(this, "Button1");
    auto* Grid = new QGridLayout(this);
    // This group is a plain widget without a frame or title, so the layout's own margins are
    // removed.
    Grid->setContentsMargins(0, 0, 0, 0);
    AddRow(Grid, Label1, trbFuzzyness, edtFuzzyness);
    AddRow(Grid, Label2, trbHFuzzyness, edtHFuzzyness);
    Grid->addWidget(Button1, Grid->rowCount(), 0, 1, 2);
    // No map is given for these two pairs, as slider and edit share the range 1..120. Both sliders
    // are set after the ties, for the same reason as in the other groups.
    new TSliderEdit(trbFuzzyness, edtFuzzyness);
    new TSliderEdit(trbHFuzzyness, edtHFuzzyness);
    trbFuzzyness->setValue(50);
    trbHFuzzyness->setValue(50);
}

TBackgroundGroup::TBackgroundGroup(QWidget* Parent) : QGroupBox(Parent) {
    setObjectName("GrpBackground");
    BtnOpenBackground = NewButton(this, "BtnOpenBackground");
    btnLevel = NewButton(this, "btnLevel");
    BtnHueSat = NewButton(this, "BtnHueSat");
    btnBlur = NewButton(this, "btnBlur");
    auto* Column = new QVBoxLayout(this);
    for (QPushButton* B : {BtnOpenBackground, btnLevel, BtnHueSat, btnBlur})
        Column->addWidget(B);
}

// Stacks the preview, the spread, the colour picking and the desaturation groups from top to
// bottom, then the buttons. The controls are children of their group box, not of the panel, so
// hiding a group would hide them too.
TTranslucentPanel::TTranslucentPanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName("pnMakeTranslucent");
    auto* Column = new QVBoxLayout(this);
    Column->setSpacing(5);
    grpAlphaPreview = new QGroupBox(this);
    grpAlphaPreview->setObjectName("grpAlphaPreview");
    alphaPreviewImage = NewLabel(grpAlphaPreview, "alphaPreviewImage");
    alphaPreviewImage->setFixedSize(183, 179);
    alphaPreviewImage->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(grpAlphaPreview))->addWidget(alphaPreviewImage);
    Column->addWidget(grpAlphaPreview);

    grpMakeTranslucentFuzziness = new QGroupBox(this);
    grpMakeTranslucentFuzziness->setObjectName("grpMakeTranslucentFuzziness");
    trbMakeTranslucentFuzzyness =
        new TClickSlider("trbMakeTranslucentFuzzyness", 0, 255, TClickForm::B, grpMakeTranslucentFuzziness);
    edtMakeTranslucentFuzzyness = NewSpin(grpMakeTranslucentFuzziness, "edtMakeTranslucentFuzzyness", 0, 255);
    // The box only displays the slider's value: without typing or arrows, a single connection from
    // slider to box is enough.
    edtMakeTranslucentFuzzyness->setReadOnly(true);
    edtMakeTranslucentFuzzyness->setButtonSymbols(QAbstractSpinBox::NoButtons);
    auto* Spread = new QHBoxLayout(grpMakeTranslucentFuzziness);
    Spread->addWidget(trbMakeTranslucentFuzzyness);
    Spread->addWidget(edtMakeTranslucentFuzzyness);
    connect(trbMakeTranslucentFuzzyness, &QSlider::valueChanged, edtMakeTranslucentFuzzyness, &QSpinBox::setValue);
    // Must follow the connection, or the box would stay at 0 while the slider stands at 90.
    trbMakeTranslucentFuzzyness->setValue(90);
    Column->addWidget(grpMakeTranslucentFuzziness);

    grpBackgroundColorPicking = new QGroupBox(this);
    grpBackgroundColorPicking->setObjectName("grpBackgroundColorPicking");
    makeTranslucentColorShape = NewButton(grpBackgroundColorPicking, "makeTranslucentColorShape");
    makeTranslucentColorShape->setFixedHeight(24);
    // Clicking the colour button or tabbing through the panel leaves the keyboard focus where it
    // was.
    makeTranslucentColorShape->setFocusPolicy(Qt::NoFocus);
    pickColorImage = NewLabel(grpBackgroundColorPicking, "pickColorImage");
    pickColorImage->setFixedSize(183, 179);
    pickColorImage->setAlignment(Qt::AlignCenter);
    chkAdvanceMakeTranslucent = new QCheckBox(grpBackgroundColorPicking);
    chkAdvanceMakeTranslucent->setObjectName("chkAdvanceMakeTranslucent");
    auto* Key = new QVBoxLayout(grpBackgroundColorPicking);
    Key->addWidget(makeTranslucentColorShape);
    Key->addWidget(pickColorImage);
    Key->addWidget(chkAdvanceMakeTranslucent);
    Column->addWidget(grpBackgroundColorPicking);

    grpDesaturateColor = new QGroupBox(this);
    grpDesaturateColor->setObjectName("grpDesaturateColor");
    ImgHueBar = NewLabel(grpDesaturateColor, "ImgHueBar");
    ImgHueBar->setFixedSize(170, 12);
    LabelDesatHue = NewLabel(grpDesaturateColor, "LabelDesatHue");
    trbHue = new TClickSlider("trbHue", 0, 360, TClickForm::B, grpDesaturateColor);
    edtHue = NewSpin(grpDesaturateColor, "edtHue", 0, 360);
    LabelDesatFuzziness = NewLabel(grpDesaturateColor, "LabelDesatFuzziness");
    trbDesatFuzziness = new TClickSlider("trbDesatFuzziness", 1, 150, TClickForm::B, grpDesaturateColor);
    edtDesatFuzziness = NewSpin(grpDesaturateColor, "edtDesatFuzziness", 2, 150);
    LabelDesatStrength = NewLabel(grpDesaturateColor, "LabelDesatStrength");
    trbDesatStrength = new TClickSlider("trbDesatStrength", 1, 255, TClickForm::B, grpDesaturateColor);
    edtDesatStrength = NewSpin(grpDesaturateColor, "edtDesatStrength", 1, 255);
    auto* Desat = new QGridLayout(grpDesaturateColor);
    Desat->addWidget(ImgHueBar, 0, 0, 1, 2);
    AddRow(Desat, LabelDesatHue, trbHue, edtHue);
    AddRow(Desat, LabelDesatFuzziness, trbDesatFuzziness, edtDesatFuzziness);
    AddRow(Desat, LabelDesatStrength, trbDesatStrength, edtDesatStrength);
    for (auto [Slider, Edit] : {std::pair{trbHue, edtHue}, std::pair{trbDesatFuzziness, edtDesatFuzziness},
                                std::pair{trbDesatStrength, edtDesatStrength}})
        connect(Slider, &QSlider::valueChanged, Edit, [Edit](int V) {
            // The edit's own valueChanged is held back while it copies the slider, so a listener
            // on both controls hears one change once. The connection here runs from slider to edit
            // only.
            const QSignalBlocker Quiet(Edit);
            Edit->setValue(V);
        });
    // These follow the connections above, so the edits take over 180, 60 and 240.
    trbHue->setValue(180);
    trbDesatFuzziness->setValue(60);
    trbDesatStrength->setValue(240);
    Column->addWidget(grpDesaturateColor);

    btnApplyTranslucent = NewButton(this, "btnApplyTranslucent");
    btnCancelTranslucent = NewButton(this, "btnCancelTranslucent");
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(btnApplyTranslucent);
    Buttons->addWidget(btnCancelTranslucent);
    Column->addLayout(Buttons);
    Column->addStretch();
    // toggled fires only when the check changes, so the starting state needs the direct call that
    // follows; without it the advanced controls would show while the box is unchecked.
    connect(chkAdvanceMakeTranslucent, &QCheckBox::toggled, this, &TTranslucentPanel::ArrangeTranslucentControls);
    ArrangeTranslucentControls();
}

// Takes the mode from the check box each time, so it can be called again at no cost. The hue bar
// and the strength row are left out on purpose of the switch: they stay visible in both modes.
void TTranslucentPanel::ArrangeTranslucentControls() {
    const bool Advanced = chkAdvanceMakeTranslucent->isChecked();
    pickColorImage->setVisible(Advanced);
    // The casts give the list one element type; labels, sliders and spin boxes together would not
    // let the loop deduce one.
    for (QWidget* W : {static_cast<QWidget*>(LabelDesatHue), static_cast<QWidget*>(trbHue),
                       static_cast<QWidget*>(edtHue), static_cast<QWidget*>(LabelDesatFuzziness),
                       static_cast<QWidget*>(trbDesatFuzziness), static_cast<QWidget*>(edtDesatFuzziness)})
        W->setVisible(Advanced);
}

THistoryGroup::THistoryGroup(QWidget* Parent) : QGroupBox(Parent) {
    setObjectName("grpHistory");
    lstHistory = new QListWidget(this);
    lstHistory->setObjectName("lstHistory");
    lstHistory->setFixedHeight(110);
    btnUndo = NewButton(this, "btnUndo");
    btnRedo = NewButton(this, "btnRedo");
    auto* Column = new QVBoxLayout(this);
    Column->addWidget(lstHistory);
    auto* Row = new QHBoxLayout;
    Row->addWidget(btnUndo);
    Row->addWidget(btnRedo);
    Column->addLayout(Row);
}

void THistoryGroup::ShowLines(const THistoryRecorder& History) {
    // Clearing, filling and selecting would each send selection signals; held back, they cannot be
    // taken for the user picking a line.
    const QSignalBlocker Quiet(lstHistory);
    // The list is rebuilt from scratch on each call, so lines the history has dropped vanish and
    // repeated calls add no duplicates.
    lstHistory->clear();
    for (const std::string& Line : History.Lines())
        lstHistory->addItem(QString::fromStdString(Line));
    // Comes last because the row must exist before it can be selected. SelectedLine() is used as
    // an index from 0 in the order of Lines(); an index with no matching row, as in an empty list,
    // leaves nothing selected.
    lstHistory->setCurrentRow(History.SelectedLine());
}

} // namespace tessel
