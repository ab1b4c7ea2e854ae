// The movie file: the face's title and texts, per language, in a small UTF-8 text format of its own:
//
//   # comment
//   [zh-cn]
//   title = 游戏安装程序
//   start.install = 安装游戏
//   [zh-tw]
//   title = 遊戲安裝程式
//
// Lines are blank, comments (# or ;), a section header naming a language, or `key = text`. Space around the
// key and the text is dropped; in the text, \n stands for a line break and \\ for a backslash. A byte-order
// mark at the start is skipped. Portable.
#pragma once

#include <string>
#include <vector>

#include "movie/face_texts.h"

namespace zephra {

// Reads the file's bytes over the built-in texts: every text the file gives replaces its built-in one. Each
// fault is described by one line in `problems` (a bad line, an unknown key or section, the keys that a section
// lacks and that therefore keep their built-in texts); a file that is not UTF-8 text gives all built-in texts.
FaceTexts ParseMovieFile(const std::string& bytes, std::vector<std::string>* problems);

}  // namespace zephra
