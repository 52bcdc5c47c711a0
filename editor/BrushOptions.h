// The small floating window of brush settings that a right click on a working view opens.
// It shows only the settings the current tool uses and hands them back through public
// fields and a "changed" flag that its owner polls; it never calls its owner.
#pragma once
#include <QDialog>
#include <QSlider>

class QLabel;
class QLineEdit;

namespace tessel {

// A track bar whose thumb jumps to the pressed point. Value(X) maps a press at X to a
// position; the bar keeps the result within its range.
class TTrackBar : public QSlider {
    Q_OBJECT
public:
    using TClickRule = int (*)(const TTrackBar& Bar, int X);
    TTrackBar(int Minimum, int Maximum, int Position, TClickRule Rule, QWidget* Parent);

    // The width of the track's end on either side where the thumb's centre cannot go.
    int TrackEnd() const;

protected:
    void mousePressEvent(QMouseEvent* Event) override;

private:
    TClickRule FRule;
};

class TfrmBrushOptions : public QDialog {
    Q_OBJECT
public:
    // SizeOnlyHeight: the edition's height of the layout that shows the size alone.
    explicit TfrmBrushOptions(int SizeOnlyHeight, QWidget* Parent = nullptr);

    void SetBrushSize(int V);
    void SetBrushOpacity(int V);
    void SetBrushHardness(int V);
    void SetSigma(int Tenths);
    void SetFeather(int V);
    void SetMagicWandFuzziness(int V);
    // Arranges the controls for layout 0..6 and shows the window without making it modal;
    // another layout hides every control and leaves the height.
    void ShowLayout(int Layout);
    // Copies the controls into the public values and sets FChanged.
    void UpdateValues();

    // Values read by the owner.
    int BrushSize = 100;
    int BrushOpacity = 97;
    int BrushHardness = 96;
    int Feather = 100;
    int MagicWandFuzziness = 100;
    double Sigma = 3.0;
    bool FChanged = false;       // a value changed since the owner last read them
    bool FMouseEntered = false;  // the pointer moved over the window since the owner looked
    bool FCloseRequested = true; // closed or to be closed: the next right click opens it
    bool FWasActive = false;     // it has been the active window since it was shown

    QLabel* Label1 = nullptr; // size
    QLabel* Label2 = nullptr; // opacity
    QLabel* Label3 = nullptr; // hardness
    QLabel* Label4 = nullptr; // "%" of the opacity
    QLabel* Label5 = nullptr; // "%" of the hardness
    QLabel* Label6 = nullptr; // feather
    QLabel* Label7 = nullptr; // fuzziness
    QLabel* Label8 = nullptr; // "%" of the fuzziness
    QLabel* Label9 = nullptr; // sigma
    TTrackBar* trbBrushSize = nullptr;
    TTrackBar* trbBrushOpacity = nullptr;
    TTrackBar* trbBrushHardness = nullptr;
    TTrackBar* trbFeather = nullptr;
    TTrackBar* trbMagicwandFuzzy = nullptr;
    TTrackBar* trbSigmaValue = nullptr;
    QLineEdit* edtBrushSize = nullptr;
    QLineEdit* edtBrushOpacity = nullptr;
    QLineEdit* edtBrushHardness = nullptr;
    QLineEdit* edtFeather = nullptr;
    QLineEdit* edtMagicwandFuzzy = nullptr;
    QLineEdit* edtSigmaValue = nullptr;

public slots:
    void edtBrushSizeKeyUp();
    void edtBrushOpacityKeyUp();
    void edtBrushHardnessKeyUp();
    void edtFeatherKeyUp();
    void edtMagicwandFuzzyKeyUp();
    void edtSigmaValueKeyPress();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void ApplyLanguage();
    // Puts a bar's position into its edit: pixels, percent of 255, or tenths.
    void ShowPosition(TTrackBar* Bar);
    // A value typed into an edit moves its bar, the edit follows the bar.
    void TypedPosition(TTrackBar* Bar, int Position);

    int FSizeOnlyHeight;
};

} // namespace tessel
