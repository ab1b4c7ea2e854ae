// The built-in movie face: the player that ships behind the movie control. It draws its screens with Win32
// controls of its own and speaks the movie contract: the functions of the invoke requests, the five
// variables, and the movie commands raised from its controls.
#include <vector>

#include "base/ansi_text_win.h"
#include "base/utf8.h"
#include "bridge/swf_signature.h"
#include "movie/face.h"
#include "movie/face_internal.h"
#include "movie/movie_file.h"

namespace zephra {

namespace {

const size_t kLargestMovieFile = 1 << 20;

// Debugger output is ANSI; the problems and the path are shown in the system's code page.
void DebugLine(const std::wstring& line) {
    OutputDebugStringA(WideToAnsi(line + L"\n").c_str());
}

std::wstring Wide(const std::string& utf8) {
    std::wstring wide;
    DecodeUtf8(utf8, &wide);
    return wide;
}

// The movie file's texts, or the built-in ones for whatever it lacks; each fault goes to the debugger output.
void LoadMovieTexts(FaceState* face, const std::wstring& path) {
    std::string bytes;
    DWORD error = 0;
    if (!ReadSmallFile(path, kLargestMovieFile, &bytes, &error)) {
        DebugLine(L"zephra movie: cannot read \"" + path + L"\" (error " + std::to_wstring(error) +
                  L"): built-in texts used");
        face->texts = BuiltInTexts();
    } else if (HasSwfSignature(bytes.data(), bytes.size())) {
        // The face plays a Flash movie's part where the Flash control cannot: its bytes are no texts of ours.
        DebugLine(L"zephra movie: \"" + path + L"\" is a Flash movie: built-in texts used");
        face->texts = BuiltInTexts();
    } else {
        std::vector<std::string> problems;
        face->texts = ParseMovieFile(bytes, &problems);
        for (const std::string& problem : problems)
            DebugLine(L"zephra movie: \"" + path + L"\" " + Wide(problem));
    }
    ApplyTexts(face);
}

class MovieFace : public IMoviePlayer {
  public:
    MovieFace() : face_(new FaceState) {}
    ~MovieFace() override {
        *face_->alive = false;
        DestroyFacePanel(face_.get());
    }
    MovieFace(const MovieFace&) = delete;
    MovieFace& operator=(const MovieFace&) = delete;

    void Attach(HWND window, IMovieSite* site) override {
        face_->control = window;
        face_->site = site;
        ReadOpeningScreen(face_.get());
        if (!CreateFacePanel(face_.get())) {
            DebugLine(L"zephra movie: the face's window could not be created (error " +
                      std::to_wstring(GetLastError()) + L")");
            return;
        }
        AttachReplay(face_.get());
    }

    void LoadMovie(const std::wstring& path) override { LoadMovieTexts(face_.get(), path); }

    void CallFunction(const std::wstring& request) override { HandleInvoke(face_.get(), request); }

    std::wstring GetVariable(const std::wstring& path) override { return ReadVariable(face_.get(), path); }

  private:
    std::unique_ptr<FaceState> face_;
};

}  // namespace

bool ReadSmallFile(const std::wstring& path, size_t limit, std::string* bytes, DWORD* error) {
    bytes->clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok && static_cast<unsigned long long>(size.QuadPart) > limit) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        ok = false;
    }
    if (ok) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes->empty() ||
             (ReadFile(file, &(*bytes)[0], static_cast<DWORD>(bytes->size()), &read, nullptr) && read == bytes->size());
    }
    *error = ok ? 0 : GetLastError();
    CloseHandle(file);
    return ok;
}

std::unique_ptr<IMoviePlayer> CreateMovieFace() {
    return std::unique_ptr<IMoviePlayer>(new MovieFace);
}

}  // namespace zephra
