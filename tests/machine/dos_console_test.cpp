#include "dos_fixture.h"
#include "machine/bios/bda.h"

namespace zentil::machine {
namespace {

// Records the teletype calls that console output makes, in place of the video BIOS.
struct DosConsole : testing::DosFixture {
  std::string teletype;
  void SetUp() override {
    pc().WriteVector(0x10, pc().RegisterHandler(0x2000, [this](Regs& r) {
      EXPECT_EQ(r.ah(), 0x0E);
      EXPECT_EQ(r.bh(), 0) << "page 0";
      teletype.push_back(static_cast<char>(r.al()));
      // Keep the cursor column as the BIOS would, for the tab stops.
      const uint8_t column = pc().Read8(bda::kCursorPositions);
      pc().Write8(bda::kCursorPositions, static_cast<uint8_t>(r.al() == '\r'   ? 0
                                                              : r.al() == '\n' ? column
                                                                               : column + 1));
    }));
  }
};

TEST_F(DosConsole, OutputFunctionsReachScreenAndHost) {
  Regs c;
  c.ax = 0x0200;
  c.set_dl('Z');
  pc().Int(0x21, c);
  EXPECT_EQ(c.al(), 'Z');

  Regs direct;
  direct.ax = 0x0600;
  direct.set_dl('!');
  pc().Int(0x21, direct);

  Call(0x0900, "Hello$ignored");

  const char text[] = "line\r\n";
  Regs w;
  w.ax = 0x4000;
  w.bx = 1;
  w.cx = 6;
  w.dsPtr = const_cast<char*>(text);
  pc().Int(0x21, w);
  EXPECT_FALSE(w.carry);
  EXPECT_EQ(w.ax, 6);
  w.ax = 0x4000;
  w.bx = 2;
  w.cx = 2;
  pc().Int(0x21, w);

  EXPECT_EQ(teletype, "Z!Helloline\r\nli");
  EXPECT_EQ(host_.console, "Z!Helloline\r\nli");
}

TEST_F(DosConsole, DirectConsoleInputFindsNothing) {
  Regs r;
  r.ax = 0x06FF;
  r.set_dl(0xFF);
  pc().Int(0x21, r);
  EXPECT_TRUE(r.zero);
  EXPECT_EQ(r.al(), 0);
  EXPECT_TRUE(teletype.empty());
}

TEST_F(DosConsole, TabsGoToTheNextMultipleOfEightColumns) {
  Call(0x0900, "ab\tc\t\tZ$");
  EXPECT_EQ(teletype, "ab      c               Z");
  EXPECT_EQ(host_.console, "ab\tc\t\tZ") << "the host expands tabs itself";
}

}  // namespace
}  // namespace zentil::machine
