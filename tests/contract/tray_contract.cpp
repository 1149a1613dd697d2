// The tray icon's hint: the notification area holds at most 127 bytes of it.
#include "contract.h"

namespace tamblo::contract {

// Passes hints over, exactly at and under the 127-byte limit, and an empty one, through
// ShowTrayHint and compares what comes back.
void RunTrayContract(Desk& desk, Report& report) {
  // The run of 180 n's reaches past byte 127, so the cut splits no two-byte character and the
  // digits and letters must vanish.
  const std::string name200 = std::string(180, 'n') + "0123456789" + "abcdefghij";
  struct Case {
    const char* name;
    std::string hint;
    std::string shown;
  } const cases[] = {
      {"a hint of 218 bytes shows its first 127", "欢迎使用ZirbTamblo[" + name200 + "]",
       ("欢迎使用ZirbTamblo[" + name200).substr(0, 127)},
      {"a hint of 127 bytes shows whole", std::string(127, 'h'), std::string(127, 'h')},
      {"a short hint in code page 936 shows whole", "欢迎使用ZirbTamblo[演示]", "欢迎使用ZirbTamblo[演示]"},
      {"the empty hint", "", ""},
  };
  for (const Case& c : cases) {
    const std::string shown = desk.ShowTrayHint(c.hint);
    // The bytes must match exactly, though the message gives only their count.
    report.Check(shown == c.shown,
                 std::string("tray: ") + c.name + ": " + std::to_string(shown.size()) + " bytes shown");
  }
}

}  // namespace tamblo::contract
