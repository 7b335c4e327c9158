#pragma once

#include <cstdint>
#include <string>

namespace app {

// What dialog 246 edits: the CT sensor's port, rate, model and averaging.
struct CTSensorChoice {
    std::string port;
    uint32_t baudRate = 9600;
    int32_t model = 0;
    int32_t averaging = 10;
};

} // namespace app
