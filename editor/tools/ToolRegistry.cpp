/*
 * Builds the editor's set of tools and answers which one is meant by an id, a button or held keys.
 * The constructor fills two lists that share one index, the tools and the buttons bound to them,
 * and the buttons stay null until a page calls BindButton. Tools that work on the same line or the
 * same source point get a reference to one state object owned by the registry. Registration order
 * has meaning, because lookups by button run from the front and the first match wins.
 */
#include "editor/tools/ToolRegistry.h"

#include "editor/tools/PaintingTools.h"
#include "editor/tools/SelectionTools.h"
#include "editor/tools/SourceTools.h"
#include "editor/tools/TwoClickTools.h"
#include "editor/tools/ViewTools.h"
#include "editor/tools/WarpTools.h"

#include <QAbstractButton>

#include <algorithm>
#include <stdexcept>

namespace tessel {

namespace {

// The ids of the tools the registry itself names.
constexpr int kEyedropper = 4;
constexpr int kZoomIn = 5;
constexpr int kZoomOut = 6;
constexpr int kHand = 7;
constexpr int kRedEyeClick = 50;
constexpr int kStampSource = 16;
constexpr int kHealSource = 36;
constexpr int kWarpPush = 152;
constexpr int kSlimGuide = 165;
constexpr int kEyebrows = 41;

} // namespace

TToolRegistry::TToolRegistry() : FLine(std::make_unique<TLineState>()) {
    // The stamp's source, and the source the heal brush shares with the pimple brush.
    auto& Stamp = *FSources.emplace_back(std::make_unique<TSourceState>());
    // Stamp and Heal refer to the heap objects, not to the vector's elements, so growing FSources
    // here does not invalidate Stamp. Tools keep these references, so an entry must not be
    // replaced while they live.
    auto& Heal = *FSources.emplace_back(std::make_unique<TSourceState>());
    Register(std::make_unique<THandTool>(kHand));
    Register(std::make_unique<TZoomTool>(kZoomIn, kZoomIn, kZoomOut));
    Register(std::make_unique<TSelectionBrush>(0, TSelectionDab::Add));
    Register(std::make_unique<TSelectionBrush>(1, TSelectionDab::Erase));
    Register(std::make_unique<TFillSelectTool>(8));
    // Tools 51, 13 and 41 share *FLine, so a first point set by one of them is seen by the other
    // two.
    Register(std::make_unique<TFaceWidthTool>(51, *FLine));
    Register(std::make_unique<TPaintingBrush>(2, TPaintDab::Brush));
    Register(std::make_unique<TPaintingBrush>(40, TPaintDab::Pencil));
    Register(std::make_unique<TPaintingBrush>(3, TPaintDab::History));
    Register(std::make_unique<TPaintingBrush>(20, TPaintDab::Color));
    Register(std::make_unique<TLineTool>(13, *FLine));
    Register(std::make_unique<TEyebrowTool>(kEyebrows, *FLine));
    Register(std::make_unique<TPaintingBrush>(24, TPaintDab::Dodge));
    Register(std::make_unique<TPaintingBrush>(25, TPaintDab::Burn));
    Register(std::make_unique<TPaintingBrush>(27, TPaintDab::Sponge));
    Register(std::make_unique<TSourceBrush>(15, kStampSource, TSourceKind::Stamp, Stamp));
    Register(std::make_unique<TSourceBrush>(35, kHealSource, TSourceKind::Heal, Heal));
    Register(std::make_unique<TPimpleTool>(52, Heal));
    Register(std::make_unique<TRetouchAgainTool>(17));
    Register(std::make_unique<TPaintingBrush>(29, TPaintDab::MagicWand));
    Register(std::make_unique<TLayerTool>(32, false));
    Register(std::make_unique<TLayerTool>(33, true));
    Register(std::make_unique<TPreviewPickTool>(12));
    Register(std::make_unique<TRedEyeBoxTool>(49));
    Register(std::make_unique<TSelectionBrush>(kRedEyeClick, TSelectionDab::EyeClick));
    Register(std::make_unique<TLevelPickTool>(45, TLevelPick::Black));
    Register(std::make_unique<TLevelPickTool>(46, TLevelPick::White));
    Register(std::make_unique<TLevelPickTool>(47, TLevelPick::Original));
    Register(std::make_unique<TEyedropperTool>(kEyedropper));
    Register(std::make_unique<TZoomTool>(kZoomOut, kZoomIn, kZoomOut));
    Register(std::make_unique<TSourcePointTool>(kStampSource, TSourceKind::Stamp, Stamp));
    Register(std::make_unique<TSourcePointTool>(kHealSource, TSourceKind::Heal, Heal));
    // The face-warping page's tools; each keeps the brush slot of its offset from the first.
    Register(std::make_unique<TWarpPushTool>(kWarpPush, 0));
    Register(std::make_unique<TWarpDabTool>(153, 1, TWarpDabMode::Shrink));
    Register(std::make_unique<TWarpDabTool>(154, 2, TWarpDabMode::Grow));
    Register(std::make_unique<TWarpDabTool>(155, 3, TWarpDabMode::SwirlCW));
    Register(std::make_unique<TWarpDabTool>(156, 4, TWarpDabMode::SwirlCCW));
    Register(std::make_unique<TWarpDabTool>(157, 5, TWarpDabMode::Remove));
    Register(std::make_unique<TWarpSlimTool>(160, 8, kSlimGuide));
    Register(std::make_unique<TWarpMaskTool>(163, 11, true));
    Register(std::make_unique<TWarpMaskTool>(164, 12, false));
    Register(std::make_unique<TSlimGuideTool>(kSlimGuide, 13));
}

// Defined here because the header only declares TLineState and TSourceState, and unique_ptr needs
// the complete types to delete them.
TToolRegistry::~TToolRegistry() = default;

// Throws before either list changes, so a duplicate id leaves the registry as it was. Both lists
// must grow together, or FButtons[i] would no longer belong to FTools[i]. The returned reference
// stays valid when the list grows, since the tool itself lives on the heap.
TTool& TToolRegistry::Register(std::unique_ptr<TTool> Tool) {
    if (Find(Tool->Id())) throw std::logic_error("tool id registered twice");
    FTools.push_back(std::move(Tool));
    FButtons.push_back(nullptr);
    return *FTools.back();
}

TTool* TToolRegistry::Find(int Id) const {
    const auto It = std::find_if(FTools.begin(), FTools.end(), [Id](const auto& T) { return T->Id() == Id; });
    return It == FTools.end() ? nullptr : It->get();
}

// The tool is matched by address, so one that was never registered changes nothing. The button is
// not owned, and it must stay alive while bound because ToolOfButtonsDown reads its state.
void TToolRegistry::BindButton(const TTool& Tool, QAbstractButton* Button) {
    for (size_t i = 0; i < FTools.size(); ++i)
        if (FTools[i].get() == &Tool) FButtons[i] = Button;
}

QAbstractButton* TToolRegistry::ButtonOf(int Id) const {
    for (size_t i = 0; i < FTools.size(); ++i)
        if (FTools[i]->Id() == Id) return FButtons[i];
    return nullptr;
}

// A null Button has to be ruled out, or it would match the first tool that has no button bound.
TTool* TToolRegistry::ToolOfButton(const QAbstractButton* Button) const {
    for (size_t i = 0; i < FTools.size(); ++i)
        if (Button && FButtons[i] == Button) return FTools[i].get();
    return nullptr;
}

TTool* TToolRegistry::ToolOfButtonsDown() const {
    for (size_t i = 0; i < FTools.size(); ++i)
        if (FButtons[i] && FButtons[i]->isChecked()) return FTools[i].get();
    return nullptr;
}

// Alt is applied first and Space then overrides its result; Ctrl counts only together with Space.
// For tool 2, Space gives 7, Ctrl and Space give 5, and Alt and Space give 6 whether or not Ctrl
// is held. Alt alone gives the tool's AltTool, or 4 when that is negative or the id is unknown.
int TToolRegistry::WithModifiers(int Tool, bool Alt, bool Ctrl, bool Space) const {
    if (Alt) {
        const TTool* Current = Find(Tool);
        const int AltTool = Current ? Current->AltTool() : -1;
        Tool = AltTool < 0 ? kEyedropper : AltTool;
    }
    if (Space) Tool = Alt ? kZoomOut : Ctrl ? kZoomIn : kHand;
    return Tool;
}

// This and the four getters below dereference Find without a check. That holds because the
// constructor registers each of these ids and no method removes a tool.
TTool& TToolRegistry::Hand() const {
    return *Find(kHand);
}

TTool& TToolRegistry::Zoom() const {
    return *Find(kZoomIn);
}

TTool& TToolRegistry::FaceWarpStart() const {
    return *Find(kWarpPush);
}

TTool& TToolRegistry::Eyebrows() const {
    return *Find(kEyebrows);
}

TTool& TToolRegistry::RedEyeClick() const {
    return *Find(kRedEyeClick);
}

// Clears only the flag: the old end points stay in the state and the guide on the view is not
// touched.
void TToolRegistry::DropLineInProgress() {
    FLine->Started = false;
}

} // namespace tessel
