// The tools run alone on a document, without the main window: a small context stands in
// for the window (brush values, history steps, overlays), so each test sees what a tool
// itself does to the document and to its own state.
#include "editor/CanvasOverlays.h"
#include "editor/tools/SourceTools.h"
#include "editor/tools/ToolRegistry.h"
#include "editor/tools/TwoClickTools.h"
#include "engine/core.h"

#include <QFrame>
#include <QtTest>

#include <memory>
#include <vector>

namespace tessel {

namespace {

constexpr int kStamp = 15, kStampSource = 16, kHeal = 35, kHealSource = 36, kLine = 13, kPimple = 52;

// The document of a W × H photo with a pattern in each plane, its brushes set as the window
// sets them.
std::unique_ptr<TMyFilter> PatternDocument(int W, int H) {
    std::vector<uint8_t> R(size_t(W) * H), G(R.size()), B(R.size());
    for (size_t i = 0; i < R.size(); ++i) {
        R[i] = uint8_t(i * 7);
        G[i] = uint8_t(i * 13 + 50);
        B[i] = uint8_t(i * 3 + 100);
    }
    auto Doc = TMyFilter::CreateFromPlanes(R.data(), G.data(), B.data(), W, H, nullptr);
    Doc->SetBrush(5, 255, 0, 0, 0);
    Doc->SetBrush(6, 0, 200, 0x2040C0, 1);
    Doc->SetBrush(6, 255, 0, 0, 3);
    Doc->SetBrush(6, 0, 0, 0, 4);
    return Doc;
}

std::vector<uint8_t> TargetPixels(const TMyFilter& Doc) {
    const size_t N = size_t(Doc.GetWidth()) * size_t(Doc.GetHeight());
    std::vector<uint8_t> Pixels(3 * N);
    Doc.ExportPlanes(Pixels.data(), Pixels.data() + N, Pixels.data() + 2 * N, Doc.GetWidth(),
                     Doc.GetHeight());
    return Pixels;
}

// The window as a tool sees it, kept to what the tests look at.
class TTestContext : public TToolContext, public TWarpCanvas, public TLayerCanvas, public TEyebrowCanvas {
public:
    TTestContext() : Doc(PatternDocument(64, 48)) { View.resize(64, 48); }

    // The press, held moves and release of a stroke of Tool through Points.
    void Stroke(TTool& Tool, const std::vector<QPoint>& Points) {
        Current = &Tool;
        Tool.Press(*this, {Points.front(), Points.front()});
        for (const QPoint& P : Points)
            Tool.Drag(*this, {P, P}, true, true);
        Tool.Release(*this);
    }
    std::vector<std::string> Steps() const {
        TMyFilter::THistoryList List;
        Doc->FillHistoryList(List);
        return {List.Lines.begin() + 1, List.Lines.end()};
    }

    TMyFilter& Document() override { return *Doc; }
    TBrushValues Brush() const override { return Values; }
    std::string Text(std::string_view Key) const override { return std::string(Key); }
    void Redraw(bool) override {}
    void KeepResponsive() override {}
    bool BeginStroke(int Kind) override {
        if (Doc->IsHistoryPrepared()) return false;
        Doc->PrepareHistoryEvent(Kind);
        StrokeKind = Kind;
        return true;
    }
    void RecordStroke() override {
        if (StrokeKind < 0) return;
        Doc->AddHistoryEvent(StrokeKind, Current->HistoryCaption(*this), 2);
        StrokeKind = -1;
    }
    void DropStroke() override {
        if (StrokeKind >= 0) Doc->CancelHistoryEvent(StrokeKind);
        StrokeKind = -1;
    }
    void RecordStep(int Kind, std::string_view CaptionKey) override {
        Doc->AddHistoryEvent(Kind, std::string(CaptionKey), 2);
    }
    void Refuse(std::string_view MessageKey) override { Refused.emplace_back(MessageKey); }
    void EndPress() override { ++PressesEnded; }
    void ShowWorkingLayers() override {}
    void SetSelectMode(bool On) override { SelectMode = On; }
    void MarkSelectMode(bool On) override { SelectMode = On; }
    void SetBrushColor(QColor) override {}
    void ZoomAt(bool, QPoint) override {}
    void ChooseHand() override {}
    void RefreshCurrentTool() override {}
    void PlaceOverlays() override { Current->PlaceOverlays(*this); }
    void FinishProgress() override {}
    bool ButtonDown() const override { return true; }
    void SetViewCursor(Qt::CursorShape) override {}
    TToolOverlays Overlays() override { return {&Outline, &Source, &Line, &Box}; }
    TWarpCanvas& Warp() override { return *this; }
    TLayerCanvas& Layer() override { return *this; }
    TEyebrowCanvas& Eyebrows() override { return *this; }
    int Zoom() const override { return 100; }
    QPoint ViewOffset() const override { return {}; }
    QSize ViewSize() const override { return View.size(); }
    QPoint Pointer() const override { return {}; }
    bool PointerOverView() const override { return false; }
    QPoint LastToolPoint() const override { return Last; }
    void ApplyAt(QPoint Doc) override { ApplyTool(Current->Id(), Doc); }
    void ApplyTool(int Tool, QPoint Doc) override {
        Last = Doc;
        Tools.Find(Tool)->Apply(*this, Doc);
    }
    void StartRepeating() override {}
    void PlaceWarpOverlays() override {}
    void MarkRedEye(QPoint View) override { RedEyeMarks.push_back(View); }
    void PreviewRedEyes() override { ++RedEyePreviews; }
    void SelectFaceAlongLine(QPoint Start, QPoint End) override { FaceLines.push_back({Start, End}); }
    std::optional<double> AskRetouchAgainStrength() override { return std::nullopt; }
    void TakePickedColour(TLevelPick Pick, QColor Colour) override { Picks.push_back({Pick, Colour}); }

    bool Ready() const override { return false; }
    int Radius() const override { return 0; }
    int MaskRadius() const override { return 0; }
    void AddStrokeRect(QPoint, int) override {}
    void WarpDab(QPoint, QPoint, int) override {}
    void RenderStroke() override {}
    bool PaintSlimVector(QPoint) override { return false; }
    bool SlimGuideSet() const override { return false; }
    bool SlimGuideStarted() const override { return false; }
    void AddSlimGuidePoint(QPoint) override {}
    void MaskDab(QPoint, bool) override {}
    void ShowFrame() override {}
    void PrepareRotation() override {}
    void Press(bool, const TToolPoint&) override {}
    void Drag(bool, const TToolPoint&) override {}
    void Release(bool) override {}
    void PaintPreview(bool) override {}
    void Hover(QPoint) override {}
    void EnterEyebrowMode() override { ++EyebrowModes; }
    bool CurvesShown() const override { return !BrowLines.empty(); }
    void PlaceCurves(QPoint Start, QPoint End) override { BrowLines.push_back({Start, End}); }
    void GrabHandle(const TToolPoint& P) override { BrowEvents.push_back("grab " + Text(P.Doc)); }
    void DragHandle(const TToolPoint& P) override { BrowEvents.push_back("drag " + Text(P.Doc)); }
    void ReleaseHandle() override { BrowEvents.emplace_back("release"); }
    void HoverHandle(QPoint View) override { BrowEvents.push_back("hover " + Text(View)); }
    static std::string Text(QPoint P) { return std::to_string(P.x()) + "," + std::to_string(P.y()); }

    TToolRegistry Tools;
    std::unique_ptr<TMyFilter> Doc;
    TTool* Current = nullptr;
    TBrushValues Values{20, 20, 200, 200};
    QWidget View;
    TOutlineShape Outline{&View, false}, Source{&View, true};
    TGuideLine Line{&View};
    QFrame Box{&View};
    int StrokeKind = -1;
    int PressesEnded = 0;
    std::vector<QPoint> RedEyeMarks; // view pixels
    int RedEyePreviews = 0;
    std::vector<std::pair<QPoint, QPoint>> FaceLines;
    int EyebrowModes = 0;
    std::vector<std::pair<QPoint, QPoint>> BrowLines; // lines the curves were placed along
    std::vector<std::string> BrowEvents;
    bool SelectMode = false;
    std::vector<std::string> Refused;
    std::vector<std::pair<TLevelPick, QColor>> Picks;
    QPoint Last{kNoToolPoint, kNoToolPoint};
};

const TSourceState& SourceOf(const TTestContext& C, int Brush) {
    return static_cast<const TSourceBrush&>(*C.Tools.Find(Brush)).State();
}

} // namespace

class TestToolUnits : public QObject {
    Q_OBJECT

private slots:
    // The pickers hand the colour under a click inside the photo to the panel, each for its
    // own point; a click outside the photo hands nothing and changes nothing.
    void thePickersHandTheColourInsideThePhoto() {
        const std::pair<int, TLevelPick> Pickers[] = {
            {45, TLevelPick::Black}, {46, TLevelPick::White}, {47, TLevelPick::Original}};
        for (const auto& [Id, Pick] : Pickers) {
            TTestContext C;
            const auto Before = TargetPixels(*C.Doc);
            const uint32_t Packed = C.Doc->GetColorAt(10, 20);
            C.Stroke(*C.Tools.Find(Id), {{10, 20}});
            QCOMPARE(C.Picks.size(), size_t(1));
            QVERIFY(C.Picks[0].first == Pick);
            QCOMPARE(C.Picks[0].second,
                     QColor(int(Packed & 0xFF), int((Packed >> 8) & 0xFF), int((Packed >> 16) & 0xFF)));
            for (const QPoint Outside : {QPoint(-1, 5), QPoint(64, 5), QPoint(5, 48)})
                C.Stroke(*C.Tools.Find(Id), {Outside});
            QCOMPARE(C.Picks.size(), size_t(1));
            QVERIFY(TargetPixels(*C.Doc) == Before);
            QVERIFY(C.Steps().empty());
        }
    }

    void aSourceBrushWithoutItsSourceRefusesThePress() {
        for (const int Brush : {kStamp, kHeal}) {
            TTestContext C;
            const auto Before = TargetPixels(*C.Doc);
            C.Stroke(*C.Tools.Find(Brush), {{30, 30}, {40, 30}});
            QCOMPARE(C.Refused, std::vector<std::string>{"stamp_warning_message_text"});
            QVERIFY(C.Steps().empty());
            QVERIFY(!C.Doc->IsHistoryPrepared());
            QVERIFY(TargetPixels(*C.Doc) == Before);
        }
    }

    // The first stroke takes its offset from the source; an aligned brush keeps it for the
    // strokes after, an unaligned one takes it anew from each press; a new source starts over.
    void theSourceOffsetFollowsTheAlignment() {
        struct Case {
            int Brush, SourceTool;
            bool Align;
            QPoint Second;    // offset of a stroke pressed at (40, 40)
            QPoint AfterNew;  // offset of a stroke at (40, 40) after the source moved to (10, 10)
            const char* Step; // the history caption
        };
        const Case Cases[] = {
            {kStamp, kStampSource, true, {25, 25}, {30, 30}, "act_stamp"},
            {kStamp, kStampSource, false, {35, 35}, {30, 30}, "act_stamp"},
            {kHeal, kHealSource, true, {25, 25}, {30, 30}, "act_HealBrush"},
            {kHeal, kHealSource, false, {35, 35}, {30, 30}, "act_HealBrush"},
        };
        for (const Case& C : Cases) {
            TTestContext X;
            X.Values.StampAlign = X.Values.HealAlign = C.Align;
            X.ApplyTool(C.SourceTool, {5, 5});
            TTool& Brush = *X.Tools.Find(C.Brush);
            const auto Before = TargetPixels(*X.Doc);
            X.Stroke(Brush, {{30, 30}, {34, 30}, {38, 31}});
            QCOMPARE(SourceOf(X, C.Brush).Offset, QPoint(25, 25));
            QVERIFY(TargetPixels(*X.Doc) != Before);
            X.Stroke(Brush, {{40, 40}, {44, 40}});
            QCOMPARE(SourceOf(X, C.Brush).Offset, C.Second);
            X.ApplyTool(C.SourceTool, {10, 10});
            X.Stroke(Brush, {{40, 40}, {44, 40}});
            QCOMPARE(SourceOf(X, C.Brush).Offset, C.AfterNew);
            QCOMPARE(X.Steps(), std::vector<std::string>(3, C.Step));
            QVERIFY(!SourceOf(X, C.Brush).Stroke);
            QVERIFY(!X.Source.isVisibleTo(&X.View)); // the source circle goes with the stroke
        }
    }

    void theStampAndTheHealKeepSourcesOfTheirOwn() {
        TTestContext C;
        C.ApplyTool(kStampSource, {5, 5});
        QCOMPARE(SourceOf(C, kStamp).Source, QPoint(5, 5));
        QVERIFY(!SourceOf(C, kHeal).HasSource());
    }

    // The first click sets the start and ends the press; the second paints the line as one
    // step and starts over. Delete drops a first click.
    void theLineTakesTwoClicks() {
        TTestContext C;
        auto& Line = static_cast<TLineTool&>(*C.Tools.Find(kLine));
        const auto Before = TargetPixels(*C.Doc);
        C.Stroke(Line, {{10, 10}});
        QVERIFY(Line.State().Started);
        QCOMPARE(Line.State().Start, QPoint(10, 10));
        QCOMPARE(C.PressesEnded, 1);
        QVERIFY(C.Steps().empty());
        QVERIFY(TargetPixels(*C.Doc) == Before);
        C.Stroke(Line, {{50, 30}});
        QVERIFY(!Line.State().Started);
        QCOMPARE(C.PressesEnded, 2);
        QCOMPARE(C.Steps(), std::vector<std::string>{"act_Line"});
        QVERIFY(!C.Doc->IsHistoryPrepared());
        QVERIFY(TargetPixels(*C.Doc) != Before);
        C.Doc->Undo(1);
        QVERIFY(TargetPixels(*C.Doc) == Before);

        C.Stroke(Line, {{10, 40}});
        QVERIFY(Line.State().Started);
        QVERIFY(Line.Cancel(C));
        QVERIFY(!Line.State().Started);
        QVERIFY(Line.Cancel(C)); // nothing left to drop: still the line's key
    }

    // Two clicks place the curves along their line and leave the photo alone; after that a
    // stroke grabs, drags and releases a handle, and moves without the button only hover.
    void theEyebrowToolPlacesThenDragsTheCurves() {
        TTestContext C;
        TTool& Brows = *C.Tools.Find(41);
        C.Current = &Brows;
        Brows.Chosen(C);
        QCOMPARE(C.EyebrowModes, 1);
        QVERIFY(Brows.Setup().SelectMode == 0);
        const auto Before = TargetPixels(*C.Doc);
        // The line's first press lasts until its release, which a drag may end the line at;
        // the second click's press ends at once, the curves placed.
        const auto Click = [&](QPoint P) {
            const int Ended = C.PressesEnded;
            Brows.Press(C, {P, P});
            if (C.PressesEnded == Ended) Brows.Release(C);
        };
        Click({40, 20});
        QVERIFY(C.BrowLines.empty());
        QVERIFY(C.Line.isVisibleTo(&C.View));
        QCOMPARE(Brows.Setup().Cursor, std::optional(Qt::SizeFDiagCursor));
        Click({10, 22});
        using TLine = std::pair<QPoint, QPoint>;
        QCOMPARE(C.BrowLines, std::vector<TLine>{TLine({40, 20}, {10, 22})});
        QVERIFY(!C.Line.isVisibleTo(&C.View));
        QCOMPARE(C.PressesEnded, 1);
        QVERIFY(C.BrowEvents.empty());

        C.Stroke(Brows, {{12, 22}, {15, 25}});
        Brows.Drag(C, {{16, 26}, {16, 26}}, false, false);
        QCOMPARE(C.BrowEvents, (std::vector<std::string>{"grab 12,22", "drag 12,22", "drag 15,25", "release",
                                                         "hover 16,26"}));
        QCOMPARE(C.PressesEnded, 1); // a handle's press lasts until its release
        QCOMPARE(C.BrowLines.size(), size_t(1));
        QVERIFY(C.Steps().empty());
        QVERIFY(TargetPixels(*C.Doc) == Before);
    }

    // The pimple brush heals the points of its stroke, records one step, and leaves no
    // selection behind; the heal brush's source is the press.
    void thePimpleStrokeHealsItsPoints() {
        TTestContext C;
        auto& Pimple = static_cast<TPimpleTool&>(*C.Tools.Find(kPimple));
        const auto Before = TargetPixels(*C.Doc);
        C.Stroke(Pimple, {{20, 20}, {22, 20}, {24, 21}});
        const std::vector<QPoint> Points{{20, 20}, {20, 20}, {22, 20}, {24, 21}};
        QCOMPARE(Pimple.StrokePoints(), Points);
        QCOMPARE(C.Steps(), std::vector<std::string>{"act_HealZit"});
        QVERIFY(TargetPixels(*C.Doc) != Before);
        QVERIFY(!C.SelectMode);
        TRect Box;
        C.Doc->GetSelectionBounds(Box);
        QVERIFY(Box.Right <= Box.Left); // no selection is left
        QCOMPARE(SourceOf(C, kHeal).Source, QPoint(20, 20));
        QCOMPARE(SourceOf(C, kHeal).Offset, QPoint(0, 0));
    }

    void aPimplePressWhileAStepIsOpenDoesNothing() {
        TTestContext C;
        auto& Pimple = static_cast<TPimpleTool&>(*C.Tools.Find(kPimple));
        C.Doc->PrepareHistoryEvent(C.Doc->FTargetKind);
        const auto Before = TargetPixels(*C.Doc);
        C.Stroke(Pimple, {{20, 20}, {24, 21}});
        QCOMPARE(C.PressesEnded, 1);
        QVERIFY(Pimple.StrokePoints().empty());
        QVERIFY(TargetPixels(*C.Doc) == Before);
        C.Doc->CancelHistoryEvent(C.Doc->FTargetKind);
        QVERIFY(C.Steps().empty());
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestToolUnits)
#include "test_toolunits.moc"
