// The choice of the caller's line, as the call makes it before the
// platform opens anything.
#include "call/caller_line.h"

#include "door/settings.h"
#include "errors/errors.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// A call whose drop file names COM1, on the fake platform, with standard
// input of the kind given.
struct CallOnComOne {
  std::unique_ptr<FakePlatform> fake = MakeFakePlatform(".");
  Door door;
  explicit CallOnComOne(DescriptorKind standardInput) {
    door.platform = fake->platform;
    fake->world.descriptors = {{0, standardInput}};
    door.board.comPortDigit = "1";
  }
};

struct LineCase {
  const char* setting;  // KELVORIN_COM1; nullptr: unset
  HandedLine handed;
  LineChoice::Kind kind;
  std::string device;
  int descriptor;
  bool telnet;
  bool rtsCts;
};

TEST(CallerLineTest, SettingThenHandedLineThenThePort) {
  const LineCase cases[] = {
      {nullptr, {}, LineChoice::Kind::Device, "/dev/ttyS0", -1, false, false},
      {nullptr, {HandedLine::Kind::Telnet, 7}, LineChoice::Kind::Descriptor, "", 7, true, false},
      {nullptr, {HandedLine::Kind::Serial, 4}, LineChoice::Kind::Descriptor, "", 4, false, false},
      {nullptr, {HandedLine::Kind::Stdio, -1}, LineChoice::Kind::Stdio, "", -1, false, false},
      {"", {}, LineChoice::Kind::Device, "/dev/ttyS0", -1, false, false},  // set and empty: as unset
      {"/dev/ttyUSB0,rtscts", {HandedLine::Kind::Telnet, 7}, LineChoice::Kind::Device, "/dev/ttyUSB0", -1, false, true},
      {"telnet:fd:3", {}, LineChoice::Kind::Descriptor, "", 3, true, false},
      {"telnet:stdio", {}, LineChoice::Kind::Stdio, "", -1, true, false},
      {"stdio", {}, LineChoice::Kind::Stdio, "", -1, false, false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    auto fake = MakeFakePlatform(".");
    Door door;
    door.platform = fake->platform;
    if (c.setting) fake->world.settings["KELVORIN_COM1"] = c.setting;
    door.switches.settings = ReadSettings(*door.platform.process, {});  // as a run reads them
    fake->world.descriptors[4] = DescriptorKind::Terminal;              // a serial port's
    door.board.comPortDigit = "1";
    door.terminal.baudRate = 9600;
    door.board.handedLine = c.handed;
    const LineChoice choice = ChooseCallerLine(door);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.device, c.device);
    EXPECT_EQ(choice.descriptor, c.descriptor);
    EXPECT_EQ(choice.telnet, c.telnet);
    EXPECT_EQ(choice.rtsCts, c.rtsCts);
    EXPECT_EQ(choice.baudRate, 9600);
  }
}

TEST(CallerLineTest, SettingsThatNameNoLineAndPortsWithoutOne) {
  for (const char* setting : {"fd:abc", "fd:", "fd:70000", "fd:-1", "telnet:/dev/ttyS0"})
    EXPECT_THROW(ParseLineSetting(setting), RunTimeError) << setting;
  auto fake = MakeFakePlatform(".");
  Door door;
  door.platform = fake->platform;
  door.board.comPortDigit = "3";
  EXPECT_THROW(ChooseCallerLine(door), RunTimeError);
  // DOOR32.SYS's handle is a line only when it is the socket or the terminal
  // it says: not a data file, a pipe, or a descriptor that is not open.
  door.board.comPortDigit = "1";
  fake->world.descriptors = {{5, DescriptorKind::Other}, {6, DescriptorKind::Terminal}, {7, DescriptorKind::Closed}};
  const HandedLine refused[] = {{HandedLine::Kind::Telnet, 5},
                                {HandedLine::Kind::Telnet, 6},
                                {HandedLine::Kind::Telnet, 7},
                                {HandedLine::Kind::Telnet, -1},
                                {HandedLine::Kind::Serial, 5}};
  for (const HandedLine& handed : refused) {
    door.board.handedLine = handed;
    EXPECT_THROW(ChooseCallerLine(door), RunTimeError) << handed.descriptor;
  }
  door.board.handedLine = {HandedLine::Kind::Serial, 6};
  EXPECT_EQ(ChooseCallerLine(door).descriptor, 6);
  EXPECT_FALSE(LineSettingUsesStdio(door));
  fake->world.settings["KELVORIN_COM2"] = "telnet:stdio";
  door.switches.settings = ReadSettings(*door.platform.process, {});  // as a run reads them
  EXPECT_TRUE(LineSettingUsesStdio(door));
}

// The lines today's boards hand over, by what descriptor 0 and the handle
// are: WWIV off Windows (comm type 0, its socket on line 2), Synchronet's
// plain socket, Mystic's pseudo-terminal as descriptor 0.
TEST(CallerLineTest, TheLinesTodaysBoardsHandOver) {
  struct Case {
    const char* name;
    HandedLine handed;
    DescriptorKind standardInput;
    DescriptorKind handle;
    LineChoice::Kind kind;  // Stdio, or Descriptor for the handle
    bool telnet;
  } cases[] = {
      {"WWIV, stdio mode",
       {HandedLine::Kind::StdioOrTelnet, 9},
       DescriptorKind::Terminal,
       DescriptorKind::Socket,
       LineChoice::Kind::Stdio,
       false},
      {"WWIV, stdio on a socket",
       {HandedLine::Kind::StdioOrTelnet, 9},
       DescriptorKind::Socket,
       DescriptorKind::Socket,
       LineChoice::Kind::Stdio,
       false},
      {"WWIV, its default mode",
       {HandedLine::Kind::StdioOrTelnet, 9},
       DescriptorKind::Other,
       DescriptorKind::Socket,
       LineChoice::Kind::Descriptor,
       true},
      {"Synchronet's socket",
       {HandedLine::Kind::Socket, 9},
       DescriptorKind::Other,
       DescriptorKind::Socket,
       LineChoice::Kind::Descriptor,
       false},
      {"Mystic's terminal",
       {HandedLine::Kind::Telnet, 0},
       DescriptorKind::Terminal,
       DescriptorKind::Terminal,
       LineChoice::Kind::Descriptor,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallOnComOne on(c.standardInput);
    auto& fake = on.fake;
    Door& door = on.door;
    if (c.handed.descriptor != 0) fake->world.descriptors[c.handed.descriptor] = c.handle;
    door.board.handedLine = c.handed;
    const LineChoice choice = ChooseCallerLine(door);
    EXPECT_EQ(choice.kind, c.kind);
    if (c.kind == LineChoice::Kind::Descriptor) {
      EXPECT_EQ(choice.descriptor, c.handed.descriptor);
    }
    EXPECT_EQ(choice.telnet, c.telnet);
  }
  // WWIV with neither a terminal nor a socket to give: no line.
  auto fake = MakeFakePlatform(".");
  Door door;
  door.platform = fake->platform;
  fake->world.descriptors = {{0, DescriptorKind::Other}, {9, DescriptorKind::Other}};
  door.board.comPortDigit = "1";
  door.board.handedLine = {HandedLine::Kind::StdioOrTelnet, 9};
  EXPECT_THROW(ChooseCallerLine(door), RunTimeError);
}

// A drop file of the DOS days names COM1 under a board that runs its doors
// on standard I/O: the caller is on standard input whatever it is; only a
// line setting opens a port.
TEST(CallerLineTest, UnderAStdioBoardACommPortOpensNoDevice) {
  struct Case {
    const char* name;
    bool synchronet;
    DescriptorKind standardInput;
    const char* setting;
    LineChoice::Kind kind;
    const char* device;
  } cases[] = {
      {"Synchronet, a terminal", true, DescriptorKind::Terminal, nullptr, LineChoice::Kind::Stdio, ""},
      {"Synchronet, a socket", true, DescriptorKind::Socket, nullptr, LineChoice::Kind::Stdio, ""},
      {"Synchronet, a setting", true, DescriptorKind::Terminal, "/dev/ttyUSB0", LineChoice::Kind::Device,
       "/dev/ttyUSB0"},
      {"no board says so", false, DescriptorKind::Terminal, nullptr, LineChoice::Kind::Device, "/dev/ttyS0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallOnComOne on(c.standardInput);
    Door& door = on.door;
    if (c.synchronet) on.fake->world.settings["SBBSNODE"] = "/sbbs/node1/";
    if (c.setting) on.fake->world.settings["KELVORIN_COM1"] = c.setting;
    door.switches.settings = ReadSettings(*door.platform.process, {});  // as a run reads them
    const LineChoice choice = ChooseCallerLine(door);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.device, c.device);
    EXPECT_EQ(CallerSeemsOnStandardIo(door), c.kind == LineChoice::Kind::Stdio);
  }
}

}  // namespace
}  // namespace kelvorin::testing
