// PNG captures of frames, through libpng.
#pragma once

#include <string>

#include "machine/host.h"

namespace zentil::host {

// Writes `frame` as an 8-bit RGB PNG. Returns false (and says why in `error`) on failure.
bool WritePng(const std::string& path, const machine::Frame& frame, std::string* error = nullptr);

// Reads a PNG into `frame` (any colour type libpng can expand to RGBA). Returns false on failure.
bool ReadPng(const std::string& path, machine::Frame* frame, std::string* error = nullptr);

}  // namespace zentil::host
