// The tools of the editor by their ids, in the order their buttons are read: the first
// tool whose button is down is the current one.
#pragma once
#include "editor/tools/Tool.h"

#include <memory>
#include <vector>

class QAbstractButton;

namespace tessel {

struct TLineState;
struct TSourceState;

class TToolRegistry {
public:
    // The editor's tools.
    TToolRegistry();
    ~TToolRegistry();
    TToolRegistry(const TToolRegistry&) = delete;
    TToolRegistry& operator=(const TToolRegistry&) = delete;

    // Adds Tool after the others; its id must be new.
    TTool& Register(std::unique_ptr<TTool> Tool);
    TTool* Find(int Id) const;
    const std::vector<std::unique_ptr<TTool>>& Tools() const { return FTools; }

    // The button that chooses the tool (made by the page that shows it), and the reverse.
    void BindButton(const TTool& Tool, QAbstractButton* Button);
    QAbstractButton* ButtonOf(int Id) const;
    TTool* ToolOfButton(const QAbstractButton* Button) const;
    // The first tool, in registry order, whose button is down; null when none is.
    TTool* ToolOfButtonsDown() const;

    // The tool that the held keys make of Tool: Alt turns most tools into the eyedropper,
    // the space bar into the hand (with Ctrl zoom in, with Alt zoom out).
    int WithModifiers(int Tool, bool Alt, bool Ctrl, bool Space) const;

    TTool& Hand() const;
    TTool& Zoom() const;
    // The tool face warping starts with: the push.
    TTool& FaceWarpStart() const;
    // The eyebrow placement tool, current while the eyebrow mode is on.
    TTool& Eyebrows() const;
    // The red-eye click marker the red-eye panel chooses.
    TTool& RedEyeClick() const;
    // Drops the first point of a two-click line.
    void DropLineInProgress();

private:
    std::vector<std::unique_ptr<TTool>> FTools;
    std::vector<QAbstractButton*> FButtons; // by the index of FTools
    std::unique_ptr<TLineState> FLine;
    std::vector<std::unique_ptr<TSourceState>> FSources;
};

} // namespace tessel
