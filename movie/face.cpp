// Placeholder for the built-in movie face: a player that shows nothing and knows no variables.
#include "bridge/movie_player.h"

namespace zephra {

namespace {

class EmptyMovie : public IMoviePlayer {
public:
    void Attach(HWND, IMovieSite*) override {}
    void LoadMovie(const std::wstring&) override {}
    void CallFunction(const std::wstring&) override {}
    std::wstring GetVariable(const std::wstring&) override { return std::wstring(); }
};

}  // namespace

std::unique_ptr<IMoviePlayer> CreateMovieFace() {
    return std::unique_ptr<IMoviePlayer>(new EmptyMovie);
}

}  // namespace zephra
