// The install form's space line: what the chosen language variant needs (setSpaceNeeded, or setSpaceWithoutVoice
// while the voice box is cleared) and what the drive of the typed directory has free, updated as the directory, the
// language or the voice box changes; and the check that keeps Start from beginning an installation that cannot fit.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/disk_space_win.h"
#include "movie/face_ids.h"
#include "movie/face_internal.h"

namespace zephra {

namespace {

// 1 decimal in MB below a gigabyte, 2 in GB above: "356.2 MB", "12.47 GB".
std::wstring FormatBytes(uint64_t bytes) {
    wchar_t text[32];
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    if (mb < 1024.0)
        swprintf(text, 32, L"%.1f MB", mb);
    else
        swprintf(text, 32, L"%.2f GB", mb / 1024.0);
    return text;
}

// `pattern` with %1 and %2 replaced.
std::wstring Fill(std::wstring pattern, const std::wstring& first, const std::wstring& second) {
    for (const auto& [mark, value] : {std::pair<std::wstring, std::wstring>{L"%1", first}, {L"%2", second}}) {
        const size_t at = pattern.find(mark);
        if (at != std::wstring::npos)
            pattern.replace(at, mark.size(), value);
    }
    return pattern;
}

// The needed and free bytes for the form as it stands; false while either is unknown.
bool SpaceFigures(FaceState* face, uint64_t* needed, uint64_t* free_bytes) {
    if (!face->got_space || !face->panel)
        return false;
    const bool traditional = SendMessageW(GetDlgItem(face->panel, IDC_FACE_LANG_LIST), CB_GETCURSEL, 0, 0) == 1;
    // The run leaves the voice files out where the form offers the box and the player cleared it.
    const bool without_voice =
        face->voice_offered && face->got_space_without_voice &&
        SendMessageW(GetDlgItem(face->panel, IDC_FACE_VOICE_CHECK), BM_GETCHECK, 0, 0) != BST_CHECKED;
    if (without_voice)
        *needed = traditional ? face->space_traditional_without_voice : face->space_simplified_without_voice;
    else
        *needed = traditional ? face->space_traditional : face->space_simplified;
    return FreeSpaceFor(ControlText(GetDlgItem(face->panel, IDC_FACE_DIR_EDIT)), free_bytes);
}

}  // namespace

void UpdateSpaceLine(FaceState* face) {
    if (!face->panel)
        return;
    uint64_t needed = 0, free_bytes = 0;
    std::wstring line;
    if (SpaceFigures(face, &needed, &free_bytes))
        line = Fill(Text(face, TextId::kSpaceLine), FormatBytes(needed), FormatBytes(free_bytes));
    SetWindowTextW(GetDlgItem(face->panel, IDC_FACE_SPACE), line.c_str());
}

bool SpaceAllowsInstall(FaceState* face) {
    uint64_t needed = 0, free_bytes = 0;
    if (!SpaceFigures(face, &needed, &free_bytes) || needed <= free_bytes)
        return true;  // unknown figures are left to the installation, which checks again before it writes
    const std::wstring text = Fill(Text(face, TextId::kSpaceShort), FormatBytes(needed), FormatBytes(free_bytes));
    MessageBoxW(GetAncestor(face->panel, GA_ROOT), text.c_str(), TitleText(face).c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

}  // namespace zephra
