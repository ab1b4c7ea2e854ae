// The program's resources as the build links them: both dialog templates field by field, the own strings as
// wide texts, the icon, the manifest and the movie control's persisted settings.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "bridge/movie_control.h"
#include "bridge/movie_settings.h"
#include "bridge/movie_trace.h"
#include "build_config.h"
#include "res/resource.h"

namespace {

using zephra::WideToUtf8;

// One control as TemplateReader::Parse fills it, and also the shape of the expected rows that
// ExpectItem compares field by field; the item's helpID and creation data are read but not kept.
struct Item {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::wstring window_class;  // a name, or "#N" for a predefined class
    std::wstring text;          // a text, or "#N" for a resource id
};

// The dialog header, its font block and its controls in template order, as Parse reads them from
// the extended form.
struct Template {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption;
    WORD point_size = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::wstring font;
    std::vector<Item> items;
};

// Reads an extended dialog template (DLGTEMPLATEEX with its DLGITEMTEMPLATEEX items).
class TemplateReader {
  public:
    // Both pointers start at the first byte of the template; start_ stays fixed so AlignDword can
    // measure offsets from it, while p_ advances with every read.
    explicit TemplateReader(const BYTE* data) : start_(data), p_(data) {}

    // Copies sizeof(T) bytes with memcpy instead of casting the pointer, so fields at odd offsets,
    // such as those after a BYTE or a text, are read without alignment trouble; there is no bounds
    // check, so the data must hold a complete template.
    template <typename T>
    T Read() {
        T value;
        memcpy(&value, p_, sizeof value);
        p_ += sizeof value;
        return value;
    }
    // Reads WCHARs up to and including the terminating zero, which is consumed but not appended; a
    // field that is a lone zero yields an empty string and advances p_ by two bytes.
    std::wstring Text() {
        std::wstring text;
        for (WCHAR c; (c = Read<WCHAR>()) != 0;)
            text += c;
        return text;
    }
    // A sz_Or_Ord field: 0xFFFF and an ordinal, or a text.
    std::wstring NameOrOrdinal() {
        // Peeks at the first WCHAR without moving p_, because in the text case that character
        // belongs to the text that Text() then reads; for example the bytes FF FF 80 00 give
        // "#128".
        WCHAR first;
        memcpy(&first, p_, sizeof first);
        if (first == 0xFFFF) {
            p_ += 2;
            return L"#" + std::to_wstring(Read<WORD>());
        }
        return Text();
    }
    // Items start on DWORD boundaries counted from the template start; for example at offset 86
    // two bytes are skipped to reach 88. The offsets are taken from start_, so the resource data
    // itself is assumed to begin aligned.
    void AlignDword() {
        while ((p_ - start_) % 4)
            ++p_;
    }

    // The fields are read in the fixed order of the extended layout, and each offset depends on
    // every earlier read, so no step can be reordered or dropped. EXPECT rather than ASSERT lets a
    // mismatch record a failure while parsing goes on.
    Template Parse() {
        Template t;
        EXPECT_EQ(1, Read<WORD>());       // dlgVer
        EXPECT_EQ(0xFFFF, Read<WORD>());  // signature of the extended form
        Read<DWORD>();                    // helpID
        t.ex_style = Read<DWORD>();
        t.style = Read<DWORD>();
        // The item count comes before the coordinates and font, yet it drives the loop after the
        // font block.
        WORD count = Read<WORD>();
        t.x = Read<short>();
        t.y = Read<short>();
        t.cx = Read<short>();
        t.cy = Read<short>();
        // NameOrOrdinal gives "" only for a lone zero, so both checks pass only when the menu and
        // class fields are empty texts, not ordinals.
        EXPECT_EQ(L"", NameOrOrdinal());  // no menu
        EXPECT_EQ(L"", NameOrOrdinal());  // the standard dialog class
        t.caption = Text();
        // The font block is read unconditionally; it exists only because the style carries
        // DS_SETFONT, which kDialogStyle includes for both templates.
        t.point_size = Read<WORD>();
        t.weight = Read<WORD>();
        t.italic = Read<BYTE>();
        t.charset = Read<BYTE>();
        t.font = Text();
        for (WORD i = 0; i < count; ++i) {
            AlignDword();
            Item item;
            Read<DWORD>();  // helpID
            item.ex_style = Read<DWORD>();
            item.style = Read<DWORD>();
            item.x = Read<short>();
            item.y = Read<short>();
            item.cx = Read<short>();
            item.cy = Read<short>();
            // The extended item holds a DWORD id, so -1 is stored as 0xFFFFFFFF and the cast gives
            // back -1, matching the expected rows that use -1.
            item.id = static_cast<int>(Read<DWORD>());
            item.window_class = NameOrOrdinal();
            item.text = NameOrOrdinal();
            // The WORD counts the creation-data bytes that follow it; skipping them leaves p_
            // ready for the next item's alignment, and a count of zero skips nothing.
            p_ += Read<WORD>();  // creation data
            t.items.push_back(item);
        }
        return t;
    }

  private:
    const BYTE* start_;
    const BYTE* p_;
};

// Searches the running executable's own module; returns nullptr when the resource is missing, and
// writes *size only when the resource is found and size is non-null. type may be a name or a
// MAKEINTRESOURCE ordinal.
const BYTE* Resource(const char* type, int id, DWORD* size = nullptr) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found)
        return nullptr;
    if (size)
        *size = SizeofResource(module, found);
    return static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
}

// A function returning a value cannot use ASSERT, so a missing template records a failure and
// yields an empty Template; the callers' ASSERT_EQ on the item count then stops the test.
Template LoadTemplate(int id) {
    const BYTE* data = Resource(RT_DIALOG, id);
    EXPECT_NE(nullptr, data);
    return data ? TemplateReader(data).Parse() : Template();
}

// Shared by both dialogs; the host template adds WS_VISIBLE on top of it.
const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
const wchar_t kButton[] = L"#128";  // predefined classes by ordinal
const wchar_t kStatic[] = L"#130";

void ExpectFont(const Template& t) {
    EXPECT_EQ(9, t.point_size);
    EXPECT_EQ(FW_NORMAL, t.weight);
    EXPECT_EQ(0, t.italic);
    EXPECT_EQ(DEFAULT_CHARSET, t.charset);
    EXPECT_EQ(L"MS Shell Dlg", t.font);
}

void ExpectItem(const Item& actual, const Item& expected, int index) {
    // Tags every failure below with the index of the row in the expected array.
    SCOPED_TRACE("item " + std::to_string(index));
    EXPECT_EQ(expected.id, actual.id);
    // Window class names are case-insensitive, and windres writes the names it does not know in capitals.
    EXPECT_EQ(0, _wcsicmp(expected.window_class.c_str(), actual.window_class.c_str()))
        << "class " << WideToUtf8(actual.window_class);
    EXPECT_EQ(expected.text, actual.text);
    EXPECT_EQ(expected.style, actual.style);
    EXPECT_EQ(expected.ex_style, actual.ex_style);
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.cx, actual.cx);
    EXPECT_EQ(expected.cy, actual.cy);
}

TEST(Resources, HostTemplate) {
    Template t = LoadTemplate(IDD_HOST);
    EXPECT_EQ(kDialogStyle | WS_VISIBLE, t.style);
    EXPECT_EQ(static_cast<DWORD>(WS_EX_APPWINDOW), t.ex_style);
    EXPECT_EQ(0, t.x);
    EXPECT_EQ(0, t.y);
    EXPECT_EQ(320, t.cx);
    EXPECT_EQ(200, t.cy);
    EXPECT_FALSE(t.caption.empty());
    ExpectFont(t);

    // Rows follow Item's field order: style, ex_style, x, y, cx, cy, id, class, text. The L""
    // prefix makes the narrow class-name macro concatenate into a wide literal.
    const Item expected[] = {
        {WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 263, 7, 50, 16, IDOK, kButton, L"確定"},
        {WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 263, 25, 50, 16, IDCANCEL, kButton, L"取消"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CONTROLPARENT, 7, 7, 233, 186, IDC_MOVIE, L"" ZEPHRA_MOVIE_CLASS,
         L""},
    };
    // Stops before indexing when the count differs, since the loop reads exactly three items.
    ASSERT_EQ(3u, t.items.size());
    for (int i = 0; i < 3; ++i)
        ExpectItem(t.items[i], expected[i], i);
}

TEST(Resources, AboutTemplate) {
    Template t = LoadTemplate(IDD_ABOUT);
    EXPECT_EQ(kDialogStyle, t.style);
    EXPECT_EQ(0u, t.ex_style);
    EXPECT_EQ(235, t.cx);
    EXPECT_EQ(88, t.cy);
    EXPECT_EQ(L"關於 Zephra", t.caption);
    ExpectFont(t);

    // Base style of the text statics; the first and the last keep WS_GROUP, while the three in
    // between drop it.
    const DWORD text = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
    const Item expected[] = {
        {WS_CHILD | WS_VISIBLE | SS_ICON, 0, 11, 17, 20, 20, -1, kStatic, L"#128"},
        {text | SS_NOPREFIX, 0, 40, 10, 132, 8, IDC_ABOUT_GAME, kStatic, L""},
        {(text & ~WS_GROUP) | SS_NOPREFIX, 0, 40, 21, 188, 8, IDC_ABOUT_PUBLISHER, kStatic, L""},
        {(text & ~WS_GROUP) | SS_NOPREFIX, 0, 40, 32, 188, 8, IDC_ABOUT_INSTALLER, kStatic,
         L"Flash-based Setup Application 1.0"},
        {(text & ~WS_GROUP) | SS_NOPREFIX, 0, 40, 43, 188, 8, IDC_ABOUT_MAKER, kStatic,
         L"Made by the Zephra team at Quillbrook Games."},
        {WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 178, 7, 50, 16, IDOK, kButton, L"確定"},
        {text, 0, 7, 58, 221, 23, -1, kStatic, L"" ZEPHRA_NOTICE_TEXT},
    };
    ASSERT_EQ(7u, t.items.size());
    for (int i = 0; i < 7; ++i)
        ExpectItem(t.items[i], expected[i], i);
}

// Compares the whole wide text, so a build that stored these strings under another code page would
// fail here.
TEST(Resources, OwnStringsAreTheExactWideTexts) {
    struct Case {
        UINT id;
        const wchar_t* text;
    };
    const Case cases[] = {
        {IDS_ABOUT_MENU, L"關於安裝程式(&A)..."},
        {IDS_SELFCHECK_FAILED, L"安裝程式自檢失敗，請重新取得此安裝文件。"},
    };
    for (const Case& c : cases) {
        // LoadStringW copies at most 259 characters plus a terminator; if the id is missing, the
        // buffer stays empty and the comparison fails.
        wchar_t text[260] = L"";
        LoadStringW(GetModuleHandleW(nullptr), c.id, text, 260);
        EXPECT_EQ(std::wstring(c.text), text) << c.id;
    }
}

TEST(Resources, IconHasNineImages) {
    // RT_GROUP_ICON: reserved, type 1, count, then 14 bytes per image.
    DWORD size = 0;
    const BYTE* group = Resource(RT_GROUP_ICON, IDR_MAINFRAME, &size);
    ASSERT_NE(nullptr, group);
    // The count sits at offset 4, after the reserved and type WORDs.
    WORD count;
    memcpy(&count, group + 4, sizeof count);
    EXPECT_EQ(9, count);
    // For 9 images the group is 6 + 14 * 9 = 132 bytes.
    EXPECT_EQ(6u + 14u * count, size);
    // Checks that the group actually resolves to loadable images, not only that its header is well
    // formed.
    EXPECT_NE(nullptr, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME)));
}

TEST(Resources, ManifestAsksForCommonControlsSixAndTheCallersRights) {
    DWORD size = 0;
    const BYTE* data = Resource(RT_MANIFEST, 1, &size);
    ASSERT_NE(nullptr, data);
    // The length comes from SizeofResource because the manifest bytes carry no terminator.
    std::string manifest(reinterpret_cast<const char*>(data), size);
    // Searches for the exact attribute text, so the name and version must be adjacent, in this
    // order and with this quoting.
    EXPECT_NE(std::string::npos, manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    EXPECT_NE(std::string::npos, manifest.find("level=\"asInvoker\""));
}

TEST(Resources, MovieSettingsRecord) {
    DWORD size = 0;
    // The record list is stored under the dialog's id IDD_HOST. Layout: WORD control id, WORD
    // kind, DWORD length, length bytes of data, then a zero WORD that ends the list.
    const BYTE* data = Resource(MAKEINTRESOURCEA(RT_DLGINIT_DATA), IDD_HOST, &size);
    ASSERT_NE(nullptr, data);
    // One record for the movie control, exactly 232 bytes long, then the zero id.
    WORD id, kind, end;
    DWORD length;
    memcpy(&id, data, 2);
    memcpy(&kind, data + 2, 2);
    memcpy(&length, data + 4, 4);
    // The terminator is read at offset 8 + 232 = 240, so the resource must be at least 242 bytes
    // long.
    ASSERT_GE(size, 8u + 232u + 2u);
    memcpy(&end, data + 8 + 232, 2);
    EXPECT_EQ(IDC_MOVIE, id);
    EXPECT_EQ(0x0376, kind);
    EXPECT_EQ(232u, length);
    EXPECT_EQ(0, end);

    zephra::MovieSettings settings;
    // The parser gets only the data that follows the 8-byte record header.
    ASSERT_TRUE(zephra::ParseMovieSettings(data + 8, length, &settings));
    EXPECT_EQ(10795u, settings.extent_cx);
    EXPECT_EQ(8625u, settings.extent_cy);
    // std::map equality needs exactly these eight keys, including those whose values are empty.
    const std::map<std::string, std::string> expected = {
        {"WMode", "Window"},          {"Quality", "High"}, {"Scale", "ShowAll"}, {"AllowNetworking", "all"},
        {"AllowFullScreen", "false"}, {"Movie", ""},       {"Base", ""},         {"FlashVars", ""},
    };
    EXPECT_EQ(expected, settings.properties);
}

// The control reads its record when it is created; a control without one keeps the same defaults.
TEST(Resources, MovieControlReadsItsRecordAtCreation) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(zephra::RegisterMovieControlClass(instance));
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);
    // IDC_MOVIE has a record in the host template and 1001 has none; both must report the same
    // WMode, AllowFullScreen and extent, and only the first has a FlashVars key.
    for (int id : {IDC_MOVIE, 1001}) {
        HWND control = CreateWindowExA(0, ZEPHRA_MOVIE_CLASS, "", WS_CHILD, 0, 0, 10, 10, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        ASSERT_NE(nullptr, control);
        const zephra::MovieSettings* settings = zephra::MovieControlSettings(control);
        ASSERT_NE(nullptr, settings);
        EXPECT_EQ("Window", settings->Get("WMode")) << id;
        EXPECT_EQ("false", settings->Get("AllowFullScreen")) << id;
        EXPECT_EQ(10795u, settings->extent_cx) << id;
        EXPECT_EQ(id == IDC_MOVIE ? 1u : 0u, settings->properties.count("FlashVars")) << id;
    }
    // Destroying the parent also destroys the child controls created in the loop.
    DestroyWindow(parent);
}

// The host and the launcher declare per-monitor DPI awareness where the system reads it: the settings of the
// activation context that each one's manifest makes (a setting in a wrong namespace would be ignored silently).
TEST(Resources, ExecutablesDeclarePerMonitorDpiAwareness) {
    using QuerySettingsFn = BOOL(WINAPI*)(DWORD, HANDLE, const wchar_t*, const wchar_t*, wchar_t*, SIZE_T, SIZE_T*);
    // The function is looked up in kernel32 at run time rather than linked, and the ASSERT ends
    // the test where it is absent.
    const auto query_settings = reinterpret_cast<QuerySettingsFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryActCtxSettingsW")));
    ASSERT_NE(nullptr, query_settings);
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring folder = own;
    // Keeps the trailing backslash so that file names append directly; the executables under test
    // are expected next to this test binary.
    folder.erase(folder.find_last_of(L'\\') + 1);
    const struct {
        const wchar_t* ns;
        const wchar_t* name;
        const wchar_t* value;
    } settings[] = {
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness", L"PerMonitorV2, PerMonitor"},
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
    };
    // Each executable's manifest resource with id 1 is loaded into its own activation context and
    // queried there.
    for (const wchar_t* file : {L"zephra.exe", L"setup.exe"}) {
        const std::wstring path = folder + file;
        ACTCTXW request = {};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = path.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);
        HANDLE context = CreateActCtxW(&request);
        ASSERT_NE(INVALID_HANDLE_VALUE, context) << WideToUtf8(file);
        for (const auto& setting : settings) {
            // The value buffer holds 64 wide characters, which is enough for the longest expected
            // value.
            wchar_t value[64] = L"";
            SIZE_T written = 0;
            EXPECT_TRUE(query_settings(0, context, setting.ns, setting.name, value, 64, &written))
                << WideToUtf8(file) << " " << WideToUtf8(setting.name);
            EXPECT_EQ(std::wstring(setting.value), value) << WideToUtf8(file);
        }
        ReleaseActCtx(context);
    }
}

// Each executable the publisher ships says what it is and which release it belongs to.
TEST(Resources, ExecutablesCarryVersionInformation) {
    char own[MAX_PATH];
    GetModuleFileNameA(nullptr, own, sizeof own);
    std::string folder = own;
    folder.erase(folder.find_last_of('\\') + 1);
    const struct {
        const char* file;
        const char* description;
    } files[] = {
        {"zephra.exe", "Zephra installer host"},
        {"setup.exe", "Zephra setup launcher"},
        {"zpack.exe", "Zephra package builder"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = folder + f.file;
        DWORD ignored = 0;
        // A size of zero means the file is missing or has no version resource.
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        ASSERT_NE(0u, size);
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(static_cast<DWORD>(VS_FFI_SIGNATURE), fixed->dwSignature);
        // MAKELONG puts the minor version in the low word and the major version in the high word;
        // for example major 2 and minor 5 give 0x00020005.
        EXPECT_EQ(static_cast<DWORD>(MAKELONG(ZEPHRA_VERSION_MINOR, ZEPHRA_VERSION_MAJOR)), fixed->dwFileVersionMS);
        const auto text = [&](const char* name) {
            char* value = nullptr;
            UINT chars = 0;
            // Only the 040904B0 string block is read; strings stored under any other language and
            // code-page block come back empty.
            const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
            // Gives an empty string when the key is absent or the value pointer is null, so the
            // EXPECT_EQ checks report the mismatch instead of crashing.
            return VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) && value
                       ? std::string(value)
                       : std::string();
        };
        EXPECT_EQ(f.description, text("FileDescription"));
        EXPECT_EQ(f.file, text("OriginalFilename"));
        EXPECT_EQ(ZEPHRA_VERSION, text("ProductVersion"));
    }
}

}  // namespace
