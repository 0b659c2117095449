// The drop files of the boards of today: DOOR32.SYS, DOOR.SYS in both of
// its forms, a node's own DORINFOx.DEF, RemoteAccess's EXITINFO.BBS; which
// of them a call uses, and where deposits and withdrawals stay closed.
#include <functional>

#include "door/little_endian.h"
#include "door/settings.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/kinds.h"
#include "errors/errors.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::string Door32(const std::string& commType, const std::string& handle, const std::string& software,
                   const std::string& minutes, const std::string& emulation) {
  return Lines({commType, handle, "115200", software, "7", "Mary Jones", "mj", "50", minutes, emulation, "2"}, "\n");
}

// DOOR.SYS with the values the door reads, the others as boards fill them.
std::string DoorSys(int lineCount, const std::string& port, const std::string& graphics) {
  std::vector<std::string> lines(static_cast<std::size_t>(lineCount), "0");
  lines[0] = port;
  lines[1] = "57600";
  lines[3] = "3";
  lines[9] = "John Smith";
  lines[17] = "2700";
  lines[18] = "45";
  lines[19] = graphics;
  if (lineCount > 34) lines[34] = "Sam Sysop";
  if (lineCount > 35) lines[35] = "Johnny";
  return Lines(lines);
}

class BoardKindsTest : public DoorTest {
 protected:
  explicit BoardKindsTest(FakeFiles files = FakeFiles::Memory) : DoorTest(files) {
    door.board.dataPath = board.path.string() + "/";
  }
  // A setting of the environment, and the door's settings as a run reads them then.
  void Set(const std::string& name, const std::string& value) {
    World().settings[name] = value;
    door.switches.settings = ReadSettings(*door.platform.process, {});
  }
  // The call's fields as a fresh start reads them.
  Door Read() {
    Door fresh;
    fresh.platform = door.platform;
    fresh.board.dataPath = door.board.dataPath;
    fresh.switches.settings = ReadSettings(*fresh.platform.process, {});
    ReadDropFiles(fresh);
    return fresh;
  }
  int ErrorOfRead() {
    try {
      Read();
    } catch (const RunTimeError& e) {
      return e.code;
    }
    return 0;
  }
};

TEST_F(BoardKindsTest, Door32Fields) {
  struct Case {
    const char *commType, *handle, *software, *minutes, *emulation;
    HandedLine::Kind line;
    int descriptor;
    const char* baud;
    int graphics;
    int left;
  } cases[] = {
      // As each board's own code writes it.
      {"2", "0", "Mystic 1.10", "40", "1", HandedLine::Kind::Telnet, 0, "115200", 1, 41},
      {"0", "-1", "Synchronet 3.22", "40", "0", HandedLine::Kind::Stdio, -1, "115200", 0, 41},
      {"2", "-1", "ENiGMA 0.0.14", "40", "1", HandedLine::Kind::Stdio, -1, "115200", 1, 41},
      {"2", "4", "Maximus NG", "40", "ASCII", HandedLine::Kind::Telnet, 4, "115200", 0, 41},
      {"0", "0", "Maximus NG", "40", "ANSI", HandedLine::Kind::None, -1, "0", 1, 41},
      {"0", "9", "WWIV 5.7", "2400", "1", HandedLine::Kind::StdioOrTelnet, 9, "115200", 1, 41},  // seconds
      {"1", "4", "Some BBS", "40", "2", HandedLine::Kind::Serial, 4, "115200", 1, 41},           // Avatar
      {"0", "0", "Some BBS", "40", "4", HandedLine::Kind::None, -1, "0", 1, 41},
  };
  for (const Case& c : cases) {
    WriteFile(BoardFile("door32.sys"), Door32(c.commType, c.handle, c.software, c.minutes, c.emulation));
    Door call = Read();
    EXPECT_EQ(KindOf(call), DropKind::Door32) << c.software;
    EXPECT_EQ(call.board.handedLine.kind, c.line) << c.software;
    EXPECT_EQ(call.board.handedLine.descriptor, c.descriptor) << c.software;
    EXPECT_EQ(call.board.baudText, c.baud) << c.software;
    EXPECT_EQ(call.board.graphicsFlag, c.graphics) << c.software;
    EXPECT_EQ(call.board.minutesLeft, c.left) << c.software;
    EXPECT_EQ(call.board.callerName, "Mary Jones");
    EXPECT_EQ(call.board.callerFirstName, "Mary");
    EXPECT_EQ(call.board.callerLastName, "Jones");
    EXPECT_FALSE(call.board.depositsOpen);
  }
  // DOOR32.SYS names neither the board nor its sysop: the settings do.
  Door call = Read();
  EXPECT_EQ(call.board.boardName, "The BBS");
  EXPECT_EQ(call.board.sysopFirstName, "SYSOP");
  Set(kBoardNameSetting, "Night Owl");
  Set(kSysopNameSetting, "Ann Lee");
  call = Read();
  EXPECT_EQ(call.board.boardName, "Night Owl");
  EXPECT_EQ(call.board.sysopFirstName, "ANN");
  EXPECT_EQ(call.board.sysopLastName, "LEE");
  // Synchronet speaks telnet to the caller itself: its socket is plain.
  Set("SBBSNODE", board.path.string());
  WriteFile(BoardFile("door32.sys"), Door32("2", "9", "Synchronet 3.22", "40", "1"));
  EXPECT_EQ(Read().board.handedLine.kind, HandedLine::Kind::Socket);
  EXPECT_EQ(call.board.dropKindName, "DOOR32.SYS");
}

// Of the real name and the alias that DOOR32.SYS and DOOR.SYS carry, the
// bank takes the real name unless the setting chooses the alias, and the
// other where the chosen one is blank.
TEST_F(BoardKindsTest, TheBankKnowsTheCallerByTheRealNameOrTheAlias) {
  struct Case {
    const char* file;
    std::string text;
    const char* setting;
    const char* caller;
  } cases[] = {
      {"DOOR32.SYS", Door32("2", "7", "Synchronet 3.22", "40", "1"), nullptr, "Mary Jones"},
      {"DOOR32.SYS", Door32("2", "7", "Synchronet 3.22", "40", "1"), "alias", "mj"},
      {"DOOR.SYS", DoorSys(52, "COM1:", "GR"), nullptr, "John Smith"},
      {"DOOR.SYS", DoorSys(52, "COM1:", "GR"), "ALIAS", "Johnny"},
      {"DOOR.SYS", DoorSys(31, "COM1:", "GR"), "alias", "John Smith"},  // Maximus NG's 31 lines carry none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.setting ? c.setting : "(unset)"));
    Remove(BoardFile("DOOR32.SYS"));
    Remove(BoardFile("DOOR.SYS"));
    WriteFile(BoardFile(c.file), c.text);
    World().settings.erase(kCallerNameSetting);
    if (c.setting) Set(kCallerNameSetting, c.setting);
    EXPECT_EQ(Read().board.callerName, c.caller);
  }
}

TEST_F(BoardKindsTest, DoorSysInItsLongAndItsShortForm) {
  WriteFile(BoardFile("DOOR.SYS"), DoorSys(52, "COM1:", "GR"));
  Door call = Read();
  EXPECT_EQ(KindOf(call), DropKind::DoorSys);
  EXPECT_EQ(call.board.comPortDigit, "1");
  EXPECT_EQ(call.board.baudText, "57600");
  EXPECT_EQ(call.board.callerName, "John Smith");
  EXPECT_EQ(call.board.minutesLeft, 46);
  EXPECT_EQ(call.board.graphicsFlag, 1);
  EXPECT_EQ(call.board.sysopFirstName, "SAM");
  EXPECT_EQ(call.board.sysopLastName, "SYSOP");
  EXPECT_FALSE(call.board.depositsOpen);
  // Maximus NG's 31 lines, with LF line ends: no sysop's name, and a local call.
  std::string shortForm = DoorSys(31, "COM0:", "NG");
  std::erase(shortForm, '\r');
  WriteFile(BoardFile("DOOR.SYS"), shortForm);
  call = Read();
  EXPECT_EQ(call.board.baudText, "0");
  EXPECT_EQ(call.board.graphicsFlag, 0);
  EXPECT_EQ(call.board.sysopFirstName, "SYSOP");
  EXPECT_EQ(call.board.dropKindName, "DOOR.SYS");
  // Renegade writes RIP for RIP callers, whose terminals speak ANSI.
  WriteFile(BoardFile("DOOR.SYS"), DoorSys(52, "COM1:", "RIP"));
  EXPECT_EQ(Read().board.graphicsFlag, 1);
  WriteFile(BoardFile("DOOR.SYS"), DoorSys(20, "COM1:", "GR"));
  EXPECT_EQ(ErrorOfRead(), kInputPastEnd);
}

// The board says which node this is (its setting, or Synchronet's
// SBBSNNUM): the node's own DORINFOx.DEF is read, not a DORINFO1.DEF that
// another door left behind.
TEST_F(BoardKindsTest, TheNodesOwnDorinfoBesideAStaleOne) {
  Dorinfo stale;
  stale.callerFirst = "OTHER";
  stale.callerLast = "CALLER";
  WriteFile(BoardFile("DORINFO1.DEF"), stale.Text());
  WriteFile(BoardFile("EXITINFO.BBS"), Exitinfo(0, "14:00", 45));
  struct Case {
    const char* setting;
    const char* node;
    const char* file;
  } cases[] = {
      {"SBBSNNUM", "2", "DORINFO2.DEF"}, {kNodeSetting, "11", "DORINFOB.DEF"}, {kNodeSetting, "11", "dorinfoa.def"}};
  for (const Case& c : cases) {
    World().settings.clear();
    for (const char* name : {"DORINFO2.DEF", "DORINFOB.DEF", "dorinfoa.def"}) Remove(BoardFile(name));
    WriteFile(BoardFile(c.file), Dorinfo{}.Text());
    Set(c.setting, c.node);
    Door call = Read();
    EXPECT_EQ(call.board.callerName, "JOHN SMITH") << c.file;
    EXPECT_EQ(KindOf(call), DropKind::QuickBbs) << c.file;
  }
  // Without a node number, DORINFO1.DEF is the one.
  World().settings.clear();
  EXPECT_EQ(Read().board.callerName, "OTHER CALLER");
}

// A DORINFOx.DEF with nothing beside it, as ENiGMA writes it: 2 means ANSI.
TEST_F(BoardKindsTest, ADorinfoAlone) {
  Dorinfo d;
  d.graphics = "2";
  WriteFile(BoardFile("DORINFO3.DEF"), d.Text());
  Door call = Read();
  EXPECT_EQ(KindOf(call), DropKind::Dorinfo);
  EXPECT_EQ(call.board.graphicsFlag, 1);
  EXPECT_EQ(call.board.callerName, "JOHN SMITH");
  EXPECT_EQ(call.board.boardName, "THE TEST BOARD");
  EXPECT_EQ(call.board.dropKindName, "DORINFO3.DEF");
  EXPECT_FALSE(call.board.depositsOpen);
}

// DORINFOx.DEF as each of today's writers builds it.
TEST_F(BoardKindsTest, DorinfoAsTodaysBoardsWriteIt) {
  struct Case {
    const char* board;
    Dorinfo file;
    bool lineFeedsOnly;
    const char* caller;  // nullptr: the file names nobody (error 79)
    const char* first;
  } cases[] = {
      // WWIV: the whole name on line 7, line 8 empty; the sysop's full name on line 2.
      {"WWIV 5",
       {"WWIV BBS", "Sam Sysop", "", "COM1", "38400 BAUD,N,8,1", "Jane doe", "", "1", "40"},
       false,
       "Jane doe",
       "Jane"},
      // ENiGMA: the name's first word on both lines.
      {"ENiGMA",
       {"ENiGMA BBS", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "Jane", "Jane", "2", "40"},
       false,
       nullptr,
       ""},
      // EleBBS on Linux: LF line ends, 3 for Avatar/0+.
      {"EleBBS",
       {"ELE BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "JANE", "DOE", "3", "40"},
       true,
       "JANE DOE",
       "JANE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    std::string text = c.file.Text();
    if (c.lineFeedsOnly) std::erase(text, '\r');
    WriteFile(BoardFile("DORINFO1.DEF"), text);
    if (c.caller == nullptr) {
      EXPECT_EQ(ErrorOfRead(), kDropFilesDisagree);
      continue;
    }
    Door call = Read();
    EXPECT_EQ(call.board.callerName, c.caller);
    EXPECT_EQ(call.board.callerFirstName, c.first);
    EXPECT_EQ(call.board.graphicsFlag, 1);
    EXPECT_EQ(call.board.minutesLeft, 41);
  }
}

TEST_F(BoardKindsTest, RemoteAccessExitinfoIsReadAndWrittenBackAtItsOwnOffsets) {
  const std::string exitinfo = RemoteAccessExitinfo("John Smith", 20, "14:00", 90) + "tail";
  WriteFile(BoardFile("EXITINFO.BBS"), exitinfo);
  WriteFile(BoardFile("DORINFO1.DEF"), Dorinfo{}.Text());
  door = Read();
  EXPECT_EQ(KindOf(door), DropKind::QuickBbs);  // in RemoteAccess's layout: its name below
  EXPECT_EQ(door.board.minutesUsed, 20);
  EXPECT_EQ(door.board.loginTime, "14:00");
  EXPECT_TRUE(door.board.depositsOpen);
  EXPECT_EQ(door.board.dropKindName, "RemoteAccess 2.x");
  World().now = Seconds(14 * 3600 + 30 * 60);
  door.time.minutesLeft = 25;
  door.time.minutesUsed = 40;
  door.time.minutesMoved = 10;  // a call that moved nothing leaves EleBBS's file alone
  WriteBackBoardTime(door);
  std::string expected = exitinfo;
  PutInt16(&expected[721], 40);
  PutInt16(&expected[1293], 25);  // RemoteAccess's limit is the minutes left
  EXPECT_EQ(ReadFile(BoardFile("EXITINFO.BBS")), expected);
}

// With RemoteAccess's handle switch (EleBBS's too) DORINFO1.DEF names the
// caller by the handle, which EXITINFO.BBS keeps beside the real name.
TEST_F(BoardKindsTest, RemoteAccessTakesTheCallerByNameOrHandle) {
  Dorinfo byHandle;
  byHandle.callerFirst = "JS";
  byHandle.callerLast = "";
  WriteFile(BoardFile("DORINFO1.DEF"), byHandle.Text());
  WriteFile(BoardFile("EXITINFO.BBS"), RemoteAccessExitinfo("John Smith", 20, "14:00", 90, "JS"));
  door = Read();
  EXPECT_EQ(door.board.callerName, "JS");
  door.time.minutesLeft = 25;
  door.time.minutesMoved = 5;
  WriteBackBoardTime(door);
  EXPECT_EQ(Int16In(ReadFile(BoardFile("EXITINFO.BBS")), 1293), 25);
  WriteFile(BoardFile("EXITINFO.BBS"), RemoteAccessExitinfo("John Smith", 20, "14:00", 90, "Johnny"));
  EXPECT_EQ(ErrorOfRead(), kDropFilesDisagree);
}

TEST_F(BoardKindsTest, DropFilesThatNameTwoCallersStopTheCall) {
  WriteFile(BoardFile("EXITINFO.BBS"), RemoteAccessExitinfo("Mary Jones", 0, "14:00", 90));
  WriteFile(BoardFile("DORINFO1.DEF"), Dorinfo{}.Text());
  EXPECT_EQ(ErrorOfRead(), kDropFilesDisagree);
}

TEST_F(BoardKindsTest, TheKindIsChosenInItsOrderOrByTheSetting) {
  WriteFile(BoardFile("DOOR.SYS"), DoorSys(52, "COM1:", "GR"));
  WriteFile(BoardFile("DOOR32.SYS"), Door32("2", "7", "Mystic", "40", "1"));
  EXPECT_EQ(KindOf(Read()), DropKind::Door32);
  WriteFile(BoardFile("DORINFO1.DEF"), Dorinfo{}.Text());
  EXPECT_EQ(KindOf(Read()), DropKind::Door32);  // a DORINFO1.DEF alone comes last
  WriteFile(BoardFile("EXITINFO.BBS"), Exitinfo(0, "14:00", 45));
  EXPECT_EQ(KindOf(Read()), DropKind::QuickBbs);
  struct Case {
    const char* setting;
    DropKind kind;
  } cases[] = {{"door.sys", DropKind::DoorSys},
               {"DOOR32", DropKind::Door32},
               {"dorinfo", DropKind::Dorinfo},
               {"EXITINFO.BBS", DropKind::QuickBbs}};
  for (const Case& c : cases) {
    Set(kDropFileSetting, c.setting);
    EXPECT_EQ(KindOf(Read()), c.kind) << c.setting;
  }
  Set(kDropFileSetting, "PCBOARD");
  EXPECT_EQ(ErrorOfRead(), kFileNotFound);  // the kind named, and its file missing
  Set(kDropFileSetting, "CHAIN.TXT");
  EXPECT_EQ(ErrorOfRead(), kBadFileName);
}

// Synchronet reads no time back from the QuickBBS pair: deposits and
// withdrawals stay closed there unless the sysop opens them.
TEST_F(BoardKindsTest, DepositsCloseUnderSynchronetAndTheSettingOpensThem) {
  WriteQuickbbs();
  door.board.dataPath = board.path.string() + "/";
  EXPECT_TRUE(Read().board.depositsOpen);
  Set("SBBSCTRL", "/sbbs/ctrl");
  EXPECT_FALSE(Read().board.depositsOpen);
  Set(kOpenDepositsSetting, "open");
  EXPECT_TRUE(Read().board.depositsOpen);
}

// A whole call on DOOR32.SYS: the board's socket is the line, a deposit is
// refused with nothing changed, a lend goes through.
TEST_F(BoardKindsTest, ACallOnDoor32) {
  WriteFile(BoardFile("DOOR32.SYS"), Door32("2", "5", "Mystic 1.12", "40", "1"));
  Accounts(RecordBytes("MARY JONES", 50) + RecordBytes("JOHN SMITH", 0));
  Type("\rD");
  Type("LJOHN SMITH\r20\rYQ", 3);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(World().openedLine.kind, LineChoice::Kind::Descriptor);
  EXPECT_TRUE(World().openedLine.telnet);
  EXPECT_EQ(World().openedLine.descriptor, 5);
  EXPECT_NE(PlainWire().find("This board keeps its own clock: deposits and withdrawals are closed"), std::string::npos);
  EXPECT_NE(Row(1).find("DOOR32.SYS"), std::string::npos);
  auto records = Records(AccountBytes());
  EXPECT_EQ(records.at(0).balance, 30);
  EXPECT_EQ(records.at(1).balance, 20);
  auto log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].substr(8), " MARY JONES                          LENT OUT  20");
  EXPECT_EQ(ReadFile(BoardFile("DOOR32.SYS")), Door32("2", "5", "Mystic 1.12", "40", "1"));  // never written
}

// WWIV writes all its drop files for every door, in lower case; its
// pcboard.sys keeps seconds at 109 and comes with no PCBOARD.DAT. The
// door reads door32.sys, and never takes those seconds for minutes.
TEST_F(BoardKindsTest, WwivsSixFilesGiveDoor32sTime) {
  WriteFile(BoardFile("door32.sys"), Door32("0", "7", "WWIV 5.7", "2400", "1"));
  Dorinfo dorinfo;
  dorinfo.sysopFirst = "Sam Sysop";
  dorinfo.sysopLast = "";
  dorinfo.callerFirst = "Mary Jones";
  dorinfo.callerLast = "";
  WriteFile(BoardFile("dorinfo1.def"), dorinfo.Text());
  WriteFile(BoardFile("door.sys"), DoorSys(52, "COM1:", "GR"));
  PcboardSys pcboard;
  pcboard.minutesLeft = 2400;  // seconds
  WriteFile(BoardFile("pcboard.sys"), pcboard.Bytes());
  WriteFile(BoardFile("chain.txt"), "1\nmj\n");
  WriteFile(BoardFile("callinfo.bbs"), "Mary Jones\n");
  Door call = Read();
  EXPECT_EQ(KindOf(call), DropKind::Door32);
  EXPECT_EQ(call.board.minutesLeft, 41);
  Set(kDropFileSetting, "PCBOARD");
  EXPECT_EQ(ErrorOfRead(), kFileNotFound);  // no PCBOARD.DAT: never read as PCBoard's
}

// Boards name the drop file itself in a door's command line (Synchronet's
// %F, WWIV's %E): its directory is the data path, its name the kind.
TEST_F(BoardKindsTest, ADataPathThatNamesTheDropFile) {
  WriteFile(BoardFile("door32.sys"), Door32("0", "7", "WWIV 5.7", "600", "1"));
  WriteFile(BoardFile("DOOR.SYS"), DoorSys(52, "COM1:", "GR"));
  WriteQuickbbs();
  door.board.dataPath = (board.path / "door32.sys").string() + "\\";
  Door call = Read();
  EXPECT_EQ(KindOf(call), DropKind::Door32);
  EXPECT_EQ(call.board.minutesLeft, 11);
  EXPECT_EQ(call.board.dataPath, board.path.string() + "/");
  door.board.dataPath = (board.path / "DORINFO1.DEF").string() + "\\";
  EXPECT_EQ(KindOf(Read()), DropKind::QuickBbs);
}

// Maximus with Reread reads lastus.bbs back and adds the change the door
// made to its minutes left (offset 110) to the call.
// The name first, the alias at 72, each ended by a 0.
std::string MaximusRecord(const std::string& name, std::int16_t timeRemaining, std::size_t length = 460,
                          const std::string& alias = "") {
  std::string bytes(length, '\0');
  for (std::size_t i = 36; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 5 + 1);
  bytes.replace(0, name.size(), name);
  bytes[name.size()] = '\0';
  if (length >= 93) {
    bytes.replace(72, 21, std::string(21, '\0'));
    bytes.replace(72, alias.size(), alias);
  }
  if (length >= 112) PutInt16(&bytes[110], timeRemaining);
  return bytes;
}

TEST_F(BoardKindsTest, DepositsOnMaximusChangeOnlyItsMinutesLeft) {
  WriteFile(BoardFile("door32.sys"), Door32("2", "5", "Maximus NG", "40", "ANSI"));
  Set(kMaximusUserSetting, "lastus.bbs");
  const std::string record = MaximusRecord("Mary Jones", 50);
  WriteFile(BoardFile("lastus.bbs"), record);
  Accounts(RecordBytes("MARY JONES", 5));
  std::string afterDeposit;
  World().events.emplace_back(At(5), [&] { afterDeposit = ReadFile(BoardFile("lastus.bbs")); });
  Type("\rD10\rY");
  Type("W3\rYQ", 6);
  EXPECT_EQ(Run(), 0);
  std::string expected = record;
  PutInt16(&expected[110], 40);
  EXPECT_EQ(afterDeposit, expected);
  PutInt16(&expected[110], 43);  // 10 deposited, 3 withdrawn
  EXPECT_EQ(ReadFile(BoardFile("lastus.bbs")), expected);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 12);
}

TEST_F(BoardKindsTest, AMaximusRecordOfAnotherCallerOrLengthIsLeftAlone) {
  WriteFile(BoardFile("door32.sys"), Door32("2", "5", "Maximus NG", "40", "ANSI"));
  Set(kMaximusUserSetting, (board.path / "lastus.bbs").string());
  for (const std::string& record : {MaximusRecord("John Smith", 50), MaximusRecord("Mary Jones", 50, 470)}) {
    WriteFile(BoardFile("lastus.bbs"), record);
    EXPECT_FALSE(Read().board.depositsOpen);
    EXPECT_EQ(ReadFile(BoardFile("lastus.bbs")), record);
  }
  WriteFile(BoardFile("lastus.bbs"), MaximusRecord("MARY JONES", 50));
  EXPECT_TRUE(Read().board.depositsOpen);
  // Each record left alone was said in the board's log, and so is none.
  Remove(BoardFile("lastus.bbs"));
  EXPECT_FALSE(Read().board.depositsOpen);
  const std::string& said = World().errorOutput;
  EXPECT_NE(said.find("lastus.bbs names another caller; deposits and withdrawals stay closed"), std::string::npos);
  EXPECT_NE(said.find("lastus.bbs is not 460 bytes long"), std::string::npos);
  EXPECT_NE(said.find("lastus.bbs cannot be read"), std::string::npos) << said;
}

// On an alias board Maximus's record keeps the real name first and the
// alias at 72, and door32.sys names the caller by the alias.
TEST_F(BoardKindsTest, AMaximusRecordMatchesOnTheNameOrTheAlias) {
  WriteFile(BoardFile("door32.sys"),
            Lines({"2", "5", "115200", "Maximus NG", "7", "Moonbeam", "Moonbeam", "50", "40", "ANSI", "2"}, "\n"));
  Set(kMaximusUserSetting, "lastus.bbs");
  WriteFile(BoardFile("lastus.bbs"), MaximusRecord("Mary Jones", 50, 460, "Moonbeam"));
  EXPECT_TRUE(Read().board.depositsOpen);
  WriteFile(BoardFile("lastus.bbs"), MaximusRecord("Mary Jones", 50, 460, "Sunbeam"));
  EXPECT_FALSE(Read().board.depositsOpen);
}

// Synchronet's companion script leaves its token beside the drop file while
// it runs the door: deposits open for that call, and the token goes. On the
// disk, where a link can be planted in its place.
class CompanionTokenTest : public BoardKindsTest {
 protected:
  CompanionTokenTest() : BoardKindsTest(FakeFiles::Real) {}
};

TEST_F(CompanionTokenTest, TheSynchronetCompanionOpensDepositsForOneCall) {
  WriteFile(BoardFile("DOOR32.SYS"), Door32("0", "-1", "Synchronet 3.22", "40", "1"));
  Set("SBBSNODE", board.path.string());
  Set("SBBSNNUM", "2");
  EXPECT_FALSE(Read().board.depositsOpen);
  WriteFile(BoardFile("KELVORIN.CMP"), "node=2\r\nname=Mary Jones\r\nalias=mj\r\n");
  EXPECT_TRUE(Read().board.depositsOpen);
  EXPECT_FALSE(Exists(BoardFile("KELVORIN.CMP")));
  EXPECT_FALSE(Read().board.depositsOpen);
  // A token that is not this call's opens nothing, and goes all the same:
  // empty, another node's, another caller's, in lower case, a link.
  const std::string tokens[] = {"", "node=3\r\nname=Mary Jones\r\n", "node=2\r\nname=John Smith\r\nalias=js\r\n"};
  for (const std::string& token : tokens) {
    WriteFile(BoardFile("KELVORIN.CMP"), token);
    EXPECT_FALSE(Read().board.depositsOpen) << token;
    EXPECT_FALSE(Exists(BoardFile("KELVORIN.CMP"))) << token;
  }
  WriteFile(BoardFile("kelvorin.cmp"), "node=2\r\nname=Mary Jones\r\n");
  EXPECT_FALSE(Read().board.depositsOpen);
  EXPECT_FALSE(Exists(BoardFile("kelvorin.cmp")));
  WriteFile(BoardFile("planted"), "node=2\r\nname=Mary Jones\r\n");
  std::filesystem::create_symlink(BoardFile("planted"), BoardFile("KELVORIN.CMP"));
  EXPECT_FALSE(Read().board.depositsOpen);
  EXPECT_FALSE(std::filesystem::is_symlink(BoardFile("KELVORIN.CMP")));
}

}  // namespace
}  // namespace kelvorin::testing

namespace kelvorin::testing {
namespace {

// The door writes a board's file only while it is the one the call was
// given: a record that Maximus swapped for another caller's mid-call, or a
// PCBOARD.SYS that the board made for its next caller, gets no deposit.
TEST_F(BoardKindsTest, AFileOfAnotherCallGetsNothing) {
  WriteFile(BoardFile("door32.sys"), Door32("2", "5", "Maximus NG", "40", "ANSI"));
  Set(kMaximusUserSetting, "lastus.bbs");
  WriteFile(BoardFile("lastus.bbs"), MaximusRecord("Mary Jones", 50));
  Accounts(RecordBytes("MARY JONES", 5));
  const std::string other = MaximusRecord("John Smith", 70);
  World().events.emplace_back(At(2), [&] { WriteFile(BoardFile("lastus.bbs"), other); });
  Type("\r");
  Type("D10\rY", 3);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile(BoardFile("lastus.bbs")), other);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 5);
  EXPECT_NE(ScreenText().find("Code #79)"), std::string::npos);
}

TEST(PcboardNextCallerTest, KeepsTheirOwnNameAndAccount) {
  DoorHarness h;
  h.WriteFile(h.BoardFile("PCBOARD.SYS"), PcboardSys{}.Bytes());
  h.WriteFile(h.BoardFile("PCBOARD.DAT"), PcboardDat("PCB TEST BOARD", "sam sysop"));
  h.Accounts(RecordBytes("MARY JONES", 5) + RecordBytes("JOHN SMITH", 100));
  PcboardSys next;
  next.callerName = "JOHN SMITH";
  const std::string nextFile = next.Bytes();
  h.World().events.emplace_back(h.At(2), [&] {
    h.Remove(h.BoardFile("PCBOARD.SYS"));
    h.WriteFile(h.BoardFile("PCBOARD.SYS"), nextFile);
  });
  h.Type("\r");
  h.Type("D10\rY", 3);
  EXPECT_EQ(h.Run("/PCB14"), 1);
  EXPECT_NE(h.ScreenText().find("Code #79)"), std::string::npos);
  EXPECT_EQ(h.ReadFile(h.BoardFile("PCBOARD.SYS")), nextFile);
  const auto records = Records(h.AccountBytes());
  EXPECT_EQ(records.at(0).balance, 5);
  EXPECT_EQ(records.at(1).balance, 100);
}

}  // namespace
}  // namespace kelvorin::testing
