// One program entry for both editions; TESSEL_RETOUCHING_EDITION picks the edition.
#include "editor/EditorMain.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
#ifdef TESSEL_RETOUCHING_EDITION
    const tessel::TEdition Edition{std::string(tessel::kRetouchingRoot), 0};
#else
    const tessel::TEdition Edition{std::string(tessel::kVuzazovRoot), 2};
#endif
    return tessel::RunEditor(argc, argv, Edition);
}
