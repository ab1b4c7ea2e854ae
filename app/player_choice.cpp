#include "app/player_choice.h"

#include <windows.h>

#include <vector>

#include "app/command_line.h"
#include "base/ansi_chars_win.h"
#include "base/owners_win.h"
#include "bridge/flash_player.h"
#include "bridge/swf_signature.h"
#include "movie/face.h"

namespace zephra {

namespace {

std::unique_ptr<IMoviePlayer> CreateFlashOrFace() {
    return CreateFlashPlayer(CreateMovieFace);
}

// The first bytes of the file at `path` (an ANSI path, as start-up opens it); false when it cannot be read.
bool ReadSignature(const char* path, char (&bytes)[3], DWORD* read) {
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    *read = 0;
    return file && ReadFile(file.Get(), bytes, sizeof bytes, read, nullptr);
}

}  // namespace

// A movie that is not a Flash movie is the face's, as it always was: nothing new is traced or written to the
// debugger output for it, so that its runs read as they always did.
MoviePlayerFactory ChooseMoviePlayer(const char* command_line) {
    std::vector<char> line(command_line, command_line + lstrlenA(command_line) + 1);
    CommandLineFields fields;
    if (!SplitCommandLine(line.data(), ActiveCodePage(), &fields))
        return CreateMovieFace;
    char bytes[3] = {};
    DWORD read = 0;
    if (!ReadSignature(fields.movie, bytes, &read) || !HasSwfSignature(bytes, read))
        return CreateMovieFace;
    return CreateFlashOrFace;
}

}  // namespace zephra
