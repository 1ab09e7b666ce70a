#include "platform/xms.h"

#include "machine/xms/xms.h"
#include "platform/pc.h"

namespace zentil {

using machine::FarPtr;
using machine::Regs;
using machine::XmsMoveRecord;

machine::FarPtr xmsEntry;
uint8_t xmsError = 0;

namespace {

// Calls driver function `function`; AX = 1 is success, anything else leaves the code in BL.
bool CallDriver(uint8_t function, Regs& r) {
  r.set_ah(function);
  Pc().CallFar(xmsEntry, r);
  const bool ok = r.ax == 1;
  xmsError = ok ? 0 : r.bl();
  return ok;
}

void Move(XmsMoveRecord& record) {
  Regs r;
  // DS:SI points at the record, which lives on this frame as it would on the stack.
  r.dsPtr = &record;
  CallDriver(machine::kXmsMove, r);
}

}  // namespace

bool XmsPresent() {
  Regs r;
  r.ax = 0x4300;
  Pc().Int(0x2F, r);
  xmsError = 0;
  return r.al() == 0x80;
}

void XmsInit() {
  Regs r;
  r.ax = 0x4310;
  Pc().Int(0x2F, r);
  xmsEntry = FarPtr{r.bx, r.es};
  xmsError = 0;
}

uint16_t XmsLargestFreeKb() {
  Regs r;
  r.set_ah(machine::kXmsQueryFree);
  r.set_bl(0);
  Pc().CallFar(xmsEntry, r);
  xmsError = r.bl();
  return r.ax;
}

void XmsAllocate(uint16_t kilobytes, uint16_t& handle) {
  Regs r;
  r.dx = kilobytes;
  if (CallDriver(machine::kXmsAllocate, r))
    handle = r.dx;
}

void XmsRead(uint32_t xmsOffset, uint16_t handle, uint16_t count, void* destination) {
  XmsMoveRecord record{.length = count,
                       .sourceHandle = handle,
                       .sourceOffset = xmsOffset,
                       .destHandle = 0,
                       .destOffset = 0,
                       .sourceBuffer = nullptr,
                       .destBuffer = destination};
  Move(record);
}

void XmsRead(uint32_t xmsOffset, uint16_t handle, uint16_t count, FarPtr destination) {
  XmsMoveRecord record{.length = count,
                       .sourceHandle = handle,
                       .sourceOffset = xmsOffset,
                       .destHandle = 0,
                       .destOffset = destination.Packed()};
  Move(record);
}

void XmsWrite(uint32_t xmsOffset, uint16_t handle, uint16_t count, const void* source) {
  XmsMoveRecord record{.length = count,
                       .sourceHandle = 0,
                       .sourceOffset = 0,
                       .destHandle = handle,
                       .destOffset = xmsOffset,
                       .sourceBuffer = source};
  Move(record);
}

void XmsWrite(uint32_t xmsOffset, uint16_t handle, uint16_t count, FarPtr source) {
  XmsMoveRecord record{.length = count,
                       .sourceHandle = 0,
                       .sourceOffset = source.Packed(),
                       .destHandle = handle,
                       .destOffset = xmsOffset};
  Move(record);
}

void XmsFree(uint16_t handle) {
  Regs r;
  r.dx = handle;
  CallDriver(machine::kXmsFree, r);
}

void ResetXmsUnit() {
  xmsEntry = FarPtr{};
  xmsError = 0;
}

}  // namespace zentil
