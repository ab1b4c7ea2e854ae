// The movie face's readers of outside text: the movie file, replay scripts and invoke requests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "movie/invoke_parser.h"
#include "movie/movie_file.h"
#include "movie/replay_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    zephra::ParseMovieFile(bytes, &problems);
    std::vector<zephra::ReplayStep> steps;
    std::string error;
    zephra::ParseReplayScript(bytes, &steps, &error);
    std::wstring wide;
    if (zephra::DecodeUtf8(bytes, &wide)) {
        zephra::InvokeRequest request;
        if (zephra::ParseInvokeRequest(wide, &request)) {
            int value;
            for (const auto& argument : request.arguments)
                zephra::InvokeTextToInt(argument.text, &value);
        }
        if (zephra::EncodeUtf8(wide) != bytes)
            __builtin_trap();  // decoding and encoding must agree on valid input
    }
    return 0;
}
