#pragma once
// The script commands and printers of designing together, for tests that put several apps in
// one room (headless: each command runs frames until it is done, on the real clock):
//
//   room-create                      makes a room for the current design (go_Main.onRoomCreate)
//   room-join CODE                   joins a room
//   room-wait-in [SECONDS]           until in the room (welcomed); fails on a refusal or time-out
//   room-wait-members N [SECONDS]    until N others are in the room
//   room-fuzz SEED N MAXDELAYMS [DROPS]
//                                    N seeded random edits through the editor's operations,
//                                    each after a random real delay of up to MAXDELAYMS; the
//                                    connection drops DROPS times along the way
//   room-settle SECONDS [QUIET]      until nothing is pending or unsent and, for QUIET seconds
//                                    (default 0), nothing has arrived from the room
//   room-leave
//   print room                       the room's code, state, seq, member, edits sent/confirmed,
//                                    pending, others, and how often the editor failed to show
//                                    the room's design (RoomSession::unshown)
//   print room-design                the editor's design in the room's form
class ScriptRunner;

void addRoomScripts(ScriptRunner& runner);
