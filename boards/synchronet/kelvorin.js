// Kelvorin's companion for Synchronet: runs the door as the external
// program of the given internal code, so that Synchronet writes its drop
// file, then moves the caller's time by what the call's deposits and
// withdrawals moved (KELVORIN.RES, beside the drop file).
//
// Install it in Synchronet's mods/ directory and give the program that
// callers see the command line   ?kelvorin.js KELVORIN   where KELVORIN is
// the internal code of the hidden program that runs the door itself. The
// README of Kelvorin gives every step.
//
// Written for Synchronet's JavaScript engine: ECMAScript 5 only.

var KELVORIN_RESULT = "KELVORIN.RES";
// While it is beside the drop file, the door knows this script runs it and
// keeps deposits and withdrawals open; it names the node and the caller, so
// that it opens this call alone.
var KELVORIN_TOKEN = "KELVORIN.CMP";

// The result's name=value lines as an object; null when there is none.
function kelvorinReadResult(path) {
    if (!file_exists(path)) return null;
    var file = new File(path);
    if (!file.open("r")) return null;
    var lines = file.readAll();
    file.close();
    var result = {};
    for (var i = 0; i < lines.length; i++) {
        var at = lines[i].indexOf("=");
        if (at > 0) result[lines[i].substr(0, at)] = lines[i].substr(at + 1);
    }
    return result;
}

// The door names the caller as the drop file did: the real name, or the
// alias where there is none.
function kelvorinIsThisCaller(result, caller) {
    var name = String(result.name || "").toUpperCase();
    if (name === "") return false;
    return name === String(caller.name || "").toUpperCase() || name === String(caller.alias || "").toUpperCase();
}

// A net deposit takes its minutes from this call (the time left is counted
// from bbs.start_time) and from today (the time used today is counted from
// bbs.logon_time at log-off); a net withdrawal adds its minutes to the
// caller's minute bank, which Synchronet spends once the day's allowance is.
function kelvorinMoveTime(moved, session, caller) {
    if (moved > 0) {
        session.start_time -= moved * 60;
        session.logon_time -= moved * 60;
    } else if (moved < 0) {
        caller.adjust_minutes(-moved);
    }
}

// A caller exempt from the time limit (exemption T) keeps the per-call
// limit whatever happens: a deposit would take nothing from the board, so
// such a caller's deposits and withdrawals stay closed.
function kelvorinExemptFromTheTimeLimit(caller) {
    return typeof caller.compare_ars === "function" && caller.compare_ars("EXEMPT T");
}

// One line in the board's log for each call that moved minutes, so that
// the sysop can check the transfers.
function kelvorinLogMove(moved, caller) {
    var name = caller.alias || caller.name || "?";
    if (moved > 0) log(LOG_INFO, "Kelvorin: " + name + " deposited " + moved + " minutes into the bank");
    else if (moved < 0) log(LOG_INFO, "Kelvorin: " + name + " withdrew " + (-moved) + " minutes from the bank");
}

// Runs the door and moves the caller's time; gives the minutes moved.
function kelvorinRun(code) {
    var dir = system.node_dir;
    file_remove(dir + KELVORIN_RESULT);
    // The token says an exempt caller is exempt: the door then tells them
    // that their time is unlimited, and keeps deposits and withdrawals closed.
    var exempt = kelvorinExemptFromTheTimeLimit(user);
    if (exempt) {
        log(LOG_INFO, "Kelvorin: " + (user.alias || user.name) +
            " is exempt from the time limit (exemption T): deposits and withdrawals stay closed");
    }
    var token = new File(dir + KELVORIN_TOKEN);
    if (token.open("w")) {
        token.write("node=" + bbs.node_num + "\r\nname=" + (user.name || "") + "\r\nalias=" + (user.alias || "") +
                    "\r\n" + (exempt ? "exempt=yes\r\n" : ""));
        token.close();
    }
    bbs.exec_xtrn(code);
    file_remove(dir + KELVORIN_TOKEN);
    var result = kelvorinReadResult(dir + KELVORIN_RESULT);
    if (result === null) {
        log(LOG_WARNING, "Kelvorin left no result: no time moved");
        return 0;
    }
    file_remove(dir + KELVORIN_RESULT);
    if (!kelvorinIsThisCaller(result, user)) {
        log(LOG_WARNING, "Kelvorin's result is another caller's (" + result.name + "): no time moved");
        return 0;
    }
    if (exempt) return 0;  // the board's time is no deposit's to take
    var moved = parseInt(result.moved, 10);
    if (isNaN(moved)) {
        log(LOG_WARNING, "Kelvorin's result says no minutes: no time moved");
        return 0;
    }
    kelvorinMoveTime(moved, bbs, user);
    kelvorinLogMove(moved, user);
    return moved;
}

if (typeof argv !== "undefined" && argv.length > 0) kelvorinRun(argv[0]);
