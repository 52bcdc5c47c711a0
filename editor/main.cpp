// One program entry for both editions; TESSEL_RETOUCHING_EDITION picks the edition.
#include "editor/EditorMain.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
#ifdef TESSEL_RETOUCHING_EDITION
    const tessel::TEditionTraits& Edition = tessel::kRetouchingEdition;
#else
    const tessel::TEditionTraits& Edition = tessel::kVuzazovEdition;
#endif
    return tessel::RunEditor(argc, argv, Edition);
}
