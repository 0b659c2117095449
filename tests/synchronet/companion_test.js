// The Synchronet companion under Node, against small stand-ins for what
// Synchronet gives a script (bbs, user, system, File, file_exists,
// file_remove, log). Usage: node companion_test.js
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const SCRIPT = path.join(__dirname, "..", "..", "boards", "synchronet", "kelvorin.js");
const source = fs.readFileSync(SCRIPT, "utf8");

// Synchronet's engine reads ECMAScript 5: none of what came after it.
function checkEcmaScript5(text) {
  const code = text.replace(/\/\/.*$/gm, "").replace(/"(?:[^"\\]|\\.)*"/g, '""');
  for (const [what, pattern] of [["let", /\blet\s/], ["const", /\bconst\s/], ["an arrow function", /=>/],
                                 ["a class", /\bclass\s/], ["a template string", /`/]]) {
    assert(!pattern.test(code), `the companion uses ${what}`);
  }
}

// One call: `door` is what the door does while it runs (it sees the files).
function call(door, before = {}, exemptions = "") {
  const files = Object.assign({}, before);
  const logged = [];
  const caller = { name: "Mary Jones", alias: "mj", bank: 0 };
  caller.compare_ars = (ars) => /^EXEMPT ([A-Z])$/.test(ars) && exemptions.includes(ars.slice(-1));
  caller.adjust_minutes = function (n) { this.bank = Math.max(0, this.bank + n); };
  const session = { start_time: 1000000, logon_time: 999000, ran: null, node_num: 2 };
  session.exec_xtrn = function (code) { session.ran = code; door(files); return true; };
  function File(name) { this.name = name; this.mode = null; }
  File.prototype.open = function (mode) {
    this.mode = mode;
    if (mode === "w") files[this.name] = "";
    return mode !== "r" || this.name in files;
  };
  File.prototype.write = function (text) { files[this.name] += text; };
  File.prototype.readAll = function () { return files[this.name].split(/\r?\n/).filter((l) => l !== ""); };
  File.prototype.close = function () {};
  const context = vm.createContext({
    argv: ["KELVORIN"], system: { node_dir: "/sbbs/node2/" }, user: caller, bbs: session, File,
    file_exists: (p) => p in files, file_remove: (p) => { delete files[p]; return true; },
    log: (level, text) => logged.push(text), LOG_WARNING: 4, LOG_INFO: 6,
  });
  vm.runInContext(source, context);
  return { files, logged, caller, session };
}

function result(name, moved) {
  return (files) => {
    assert.strictEqual(files["/sbbs/node2/KELVORIN.CMP"], "node=2\r\nname=Mary Jones\r\nalias=mj\r\n",
                       "the token names the node and the caller while the door runs");
    files["/sbbs/node2/KELVORIN.RES"] = `name=${name}\nkind=DOOR32.SYS\nmoved=${moved}\nleft=30\nused=12\n`;
  };
}

const tests = {
  "a deposit takes its minutes from this call and from today"() {
    const c = call(result("MARY JONES", 10));
    assert.strictEqual(c.session.ran, "KELVORIN");
    assert.strictEqual(c.session.start_time, 1000000 - 600);
    assert.strictEqual(c.session.logon_time, 999000 - 600);
    assert.strictEqual(c.caller.bank, 0);
    assert.deepStrictEqual(Object.keys(c.files), []);  // the token and the result are gone
    assert.deepStrictEqual(c.logged, ["Kelvorin: mj deposited 10 minutes into the bank"]);
  },
  "a withdrawal adds its minutes to the minute bank"() {
    const c = call(result("mj", -20));
    assert.strictEqual(c.caller.bank, 20);
    assert.strictEqual(c.session.start_time, 1000000);
    assert.deepStrictEqual(c.logged, ["Kelvorin: mj withdrew 20 minutes from the bank"]);
  },
  "a call that moved nothing net changes nothing"() {
    const c = call(result("Mary Jones", 0));
    assert.strictEqual(c.session.start_time, 1000000);
    assert.strictEqual(c.caller.bank, 0);
    assert.deepStrictEqual(c.logged, []);
  },
  "a caller exempt from the time limit is named so in the token, and no result moves their time"() {
    let token = null;
    const c = call((files) => {
      token = files["/sbbs/node2/KELVORIN.CMP"];
      files["/sbbs/node2/KELVORIN.RES"] = "name=MARY JONES\nkind=DOOR32.SYS\nmoved=10\nleft=30\nused=12\n";
    }, {}, "AT");
    assert.strictEqual(token, "node=2\r\nname=Mary Jones\r\nalias=mj\r\nexempt=yes\r\n");
    assert.strictEqual(c.session.ran, "KELVORIN");
    assert.match(c.logged.join("\n"), /mj is exempt from the time limit \(exemption T\): deposits and withdrawals stay closed/);
    assert.strictEqual(c.session.start_time, 1000000);
    assert.strictEqual(c.caller.bank, 0);
    assert.deepStrictEqual(Object.keys(c.files), []);
  },
  "another caller's result moves nothing"() {
    const c = call(result("JOHN SMITH", 10));
    assert.strictEqual(c.session.start_time, 1000000);
    assert.strictEqual(c.caller.bank, 0);
    assert.match(c.logged.join("\n"), /another caller's/);
  },
  "no result moves nothing"() {
    const c = call(() => {});
    assert.strictEqual(c.session.start_time, 1000000);
    assert.strictEqual(c.caller.bank, 0);
    assert.match(c.logged.join("\n"), /no result/);
    assert.deepStrictEqual(Object.keys(c.files), []);
  },
  "a result left by an earlier call is not taken for this one's"() {
    const stale = { "/sbbs/node2/KELVORIN.RES": "name=Mary Jones\nmoved=30\n" };
    const c = call(() => {}, stale);  // the door failed to start
    assert.strictEqual(c.session.start_time, 1000000);
    assert.strictEqual(c.caller.bank, 0);
  },
  "the script is ECMAScript 5"() { checkEcmaScript5(source); },
};

let failed = 0;
for (const [name, test] of Object.entries(tests)) {
  try {
    test();
    console.log(`ok   ${name}`);
  } catch (e) {
    failed += 1;
    console.log(`FAIL ${name}\n${e.stack}`);
  }
}
process.exit(failed ? 1 : 0);
