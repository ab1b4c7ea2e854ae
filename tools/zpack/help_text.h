// zpack's longer help texts: the program's description, what `zpack build` checks and how it names files, and
// the strings file with every package string and what the installer does with it.
#pragma once

namespace zephra {
namespace zpack {

extern const char kProgramHelp[];
extern const char kBuildFooter[];
extern const char kStringsHelp[];

}  // namespace zpack
}  // namespace zephra
