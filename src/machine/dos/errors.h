// The DOS error codes this DOS returns in AX with the carry flag set.
#pragma once

#include <cstdint>

namespace zentil::machine {

enum class DosError : uint16_t {
  kNone = 0x00,
  kInvalidFunction = 0x01,
  kFileNotFound = 0x02,
  kPathNotFound = 0x03,
  kTooManyOpenFiles = 0x04,
  kAccessDenied = 0x05,
  kInvalidHandle = 0x06,
  kNotEnoughMemory = 0x08,
  kInvalidFormat = 0x0B,
  kInvalidAccessCode = 0x0C,
  kInvalidData = 0x0D,
  kInvalidDrive = 0x0F,
  kNoMoreFiles = 0x12,
  kReadFault = 0x1E,
  kFileExists = 0x50,
};

}  // namespace zentil::machine
