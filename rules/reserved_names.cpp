/*
 * Builds a slot's reserved names: slot 1 and any lower slot get the unnumbered form, other slots
 * append their number.
 */
#include "rules/reserved_names.h"

namespace zephra {

std::string ManifestFileName(int slot) {
    return slot <= 1 ? "uninstall.dat" : "uninstall-" + std::to_string(slot) + ".dat";
}

std::string UninstallerFolderName(int slot) {
    return slot <= 1 ? "uninstall" : "uninstall-" + std::to_string(slot);
}

}  // namespace zephra
