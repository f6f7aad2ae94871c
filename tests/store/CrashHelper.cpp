// userdata_crash_helper FILE PREFIX: adds and removes words in the user database until it is
// killed, writing the number of each change to standard output once it is committed.
// Change i removes the word of change i - 2 when i % 3 == 2, else adds PREFIX + i.

#include <unistd.h>

#include <string>

#include "store/UserData.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  try {
    store::TUserData data(argv[1]);
    const std::string prefix = argv[2];
    for (int i = 0; i < 1000000; ++i) {
      if (i % 3 == 2) {
        data.RemoveWords({prefix + std::to_string(i - 2)});
      } else {
        data.AddWord({prefix + std::to_string(i), "[p]", "n. 词", "", "", "", i});
      }
      const std::string line = std::to_string(i) + "\n";
      if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
    }
  } catch (const std::exception&) {
    return 1;
  }
  return 0;
}
