#pragma once
#include <stdexcept>
#include <string>

namespace cad {

// Every failure of the drawing engine: a clear message naming the thing at fault.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace cad
