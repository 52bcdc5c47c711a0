// The editor's long-lived forms: created once at start-up in a fixed order and kept
// until the process ends.
#pragma once
#include "editor/dlgMain.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace tessel {

class TFrmSplashScreen;

// What a form's creation may need.
struct TFormContext {
    TEditionTraits Edition;
    std::optional<THostPlanes> Planes;
    TFrmSplashScreen* Splash = nullptr;
};

// Creates every long-lived form in order; the first is the main window. Forms created
// earlier are destroyed again, last first, when one's creation throws.
void CreateLongLivedForms(TFormContext& Context);
// Destroys them, last created first.
void FreeLongLivedForms();
const std::vector<std::unique_ptr<QWidget>>& LongLivedForms();

template <class Form> Form* FindLongLivedForm() {
    for (const auto& Widget : LongLivedForms())
        if (auto* Found = dynamic_cast<Form*>(Widget.get())) return Found;
    return nullptr;
}

} // namespace tessel
