#include "app/installer_guard.h"

#include <gtest/gtest.h>

namespace {

using zephra::InstallerGuardName;

// One guard a game, whichever way its keys are spelled; the machine key first; none without keys.
TEST(InstallerGuard, OneNameAGameHowEverItsKeysAreSpelled) {
    const std::string machine = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varsel";
    const std::string name = InstallerGuardName(machine, "Software\\Ondrel\\Varsel");
    EXPECT_EQ(0u, name.find("Global\\Zephra.Installer."));
    EXPECT_EQ(std::string("Global\\Zephra.Installer.").size() + 16, name.size());
    EXPECT_EQ(name, InstallerGuardName("SOFTWARE\\microsoft\\windows\\currentversion\\uninstall\\VARSEL", ""));
    EXPECT_NE(name, InstallerGuardName(machine + "2", "Software\\Ondrel\\Varsel"));
    EXPECT_EQ(InstallerGuardName("", "Software\\Ondrel\\Varsel"), InstallerGuardName("", "software\\ondrel\\varsel"));
    EXPECT_EQ("", InstallerGuardName("", ""));
}

}  // namespace
