// schedule: no window; see reminder_starter.h.
#include <cstdio>

#include "platform/clock.h"
#include "register/get_command_line.h"
#include "schedule/reminder_starter.h"

// Runs one reminder check for the program's argument text at the current time and maps the outcome
// to an exit code. A moment still to come counts as success, just like a start; the two failures
// print a line and return 1.
int main(int argc, char** argv) {
  std::string text = register_wizard::ArgumentText(argc, argv);
  schedule::RunResult run =
      schedule::RunReminder(text, platform::process::OwnFolder(), platform::clock::WallTime());
  switch (run.outcome) {
    case schedule::Outcome::NotYet:
    case schedule::Outcome::Started:
      return 0;
    case schedule::Outcome::NoMoment:
      std::fprintf(stderr, "schedule: the first argument is not a reminder moment\n");
      return 1;
    case schedule::Outcome::WizardNotFound:
      std::fprintf(stderr, "schedule: register.exe cannot be started from this folder\n");
      return 1;
  }
  return 1;
}
