// The face under a high-contrast scheme: drawn in the system's colours, and back in its own when the scheme goes.
// Wine cannot turn a scheme on, so the test answers the face's question itself (tests/support/contrast_hook.h);
// the colours are the system's, set with SetSysColors. It runs in a prefix and on a display of its own: the
// colours it sets are the whole session's, and the pixels it reads must be the face's alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/contrast_hook.h"
#include "tests/support/image_file.h"
#include "tests/win32/face_fixture.h"

namespace {

using facetest::FaceHost;
using zephra::test::CaptureScreen;
using zephra::test::ContrastScheme;
using zephra::test::Image;
using zephra::test::SetContrastScheme;

// A scheme whose colours the face has none of its own (the buttons' edges too, white and grey by default).
const int kElements[] = {COLOR_WINDOW,  COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT,
                         COLOR_BTNFACE, COLOR_BTNTEXT,    COLOR_GRAYTEXT,  COLOR_BTNHIGHLIGHT,
                         COLOR_3DLIGHT, COLOR_BTNSHADOW,  COLOR_3DDKSHADOW};
const COLORREF kScheme[] = {RGB(0, 0, 0),   RGB(255, 255, 0), RGB(128, 0, 128), RGB(0, 255, 0),
                            RGB(0, 0, 128), RGB(255, 0, 0),   RGB(0, 255, 255), RGB(0, 0, 255),
                            RGB(0, 0, 200), RGB(64, 0, 0),    RGB(32, 0, 0)};
const COLORREF kOwnPage = RGB(255, 255, 255);
const COLORREF kOwnBand = RGB(30, 58, 95);

// The colours of the session, put back when the test ends.
class SchemeColours {
  public:
    SchemeColours() {
        for (int element : kElements)
            saved_.push_back(GetSysColor(element));
        SetSysColors(static_cast<int>(saved_.size()), kElements, kScheme);
    }
    ~SchemeColours() {
        SetSysColors(static_cast<int>(saved_.size()), kElements, saved_.data());
        SetContrastScheme(ContrastScheme::kSystem);
    }
    SchemeColours(const SchemeColours&) = delete;
    SchemeColours& operator=(const SchemeColours&) = delete;

  private:
    std::vector<COLORREF> saved_;
};

// What the panel shows on the screen, once it has painted.
struct Shot {
    Image image;
    COLORREF At(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
        return RGB(image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]);
    }
    // Whether any pixel of `area` (panel coordinates) has `colour`.
    bool Has(const RECT& area, COLORREF colour) const {
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (At(x, y) == colour)
                    return true;
        return false;
    }
};

Shot Capture(FaceHost* host) {
    SetWindowPos(host->top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(host->top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    facetest::Pump(150);
    RECT area;
    GetWindowRect(host->Panel(), &area);
    Shot shot;
    EXPECT_TRUE(CaptureScreen(area, &shot.image));
    return shot;
}

RECT PlaceOf(FaceHost* host, int id) {
    RECT place;
    GetWindowRect(host->Item(id), &place);
    MapWindowPoints(nullptr, host->Panel(), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

TEST(FaceContrast, AHighContrastSchemeIsDrawnInTheSystemsColoursAndLeftWhenItGoes) {
    FaceHost host;
    host.StartUp(1, false);
    SchemeColours colours;
    SetContrastScheme(ContrastScheme::kOn);
    // As the host passes it on from its window.
    SendMessageW(host.Panel(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    SendMessageW(host.Panel(), WM_SYSCOLORCHANGE, 0, 0);
    const Shot scheme = Capture(&host);
    ASSERT_EQ(800, scheme.image.width);

    EXPECT_EQ(kScheme[0], scheme.At(400, 470)) << "the page is not the window colour";
    EXPECT_EQ(kScheme[2], scheme.At(780, 5)) << "the title band is not the highlight";
    EXPECT_EQ(kScheme[1], scheme.At(400, 78)) << "the strip under the band is not the window text";
    EXPECT_TRUE(scheme.Has(PlaceOf(&host, IDC_FACE_TITLE), kScheme[3])) << "the title is not in the highlight text";
    EXPECT_TRUE(scheme.Has(PlaceOf(&host, IDC_FACE_HEADING), kScheme[1])) << "the heading is not in the window text";
    EXPECT_TRUE(scheme.Has(PlaceOf(&host, IDC_FACE_MESSAGE), kScheme[1])) << "the text is not in the window text";
    const RECT install = PlaceOf(&host, IDC_FACE_INSTALL);
    EXPECT_TRUE(scheme.Has(install, kScheme[4])) << "the button is not in the button face";
    const RECT whole = {0, 0, 800, 600};
    EXPECT_FALSE(scheme.Has(whole, kOwnPage)) << "the face's own white is still drawn";
    EXPECT_FALSE(scheme.Has(whole, kOwnBand)) << "the face's own band colour is still drawn";

    // The scheme turned off: the face's own colours again.
    SetContrastScheme(ContrastScheme::kOff);
    SendMessageW(host.Panel(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    const Shot own = Capture(&host);
    EXPECT_EQ(kOwnPage, own.At(400, 470));
    EXPECT_EQ(kOwnBand, own.At(780, 5));
}

}  // namespace
