#include "host/headless/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace zentil::host {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

void SetError(std::string* error, const std::string& text) {
  if (error)
    *error = text;
}

}  // namespace

bool WritePng(const std::string& path, const machine::Frame& frame, std::string* error) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    SetError(error, "cannot create " + path);
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_stdio(&image, file.get(), 0, frame.rgba.data(), 0, nullptr)) {
    SetError(error, std::string("cannot write ") + path + ": " + image.message);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, machine::Frame* frame, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    SetError(error, std::string("cannot read ") + path + ": " + image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  frame->width = static_cast<int>(image.width);
  frame->height = static_cast<int>(image.height);
  frame->rgba.assign(static_cast<size_t>(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, frame->rgba.data(), 0, nullptr)) {
    SetError(error, std::string("cannot decode ") + path + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace zentil::host
