#pragma once
// The X display the parameters dialog appears on: the one in DISPLAY when it
// opens, else a private Xvfb the command starts and stops.
#include <sys/types.h>

#include <string>

namespace frontend {

bool DisplayOpens(const std::string& name);

class PrivateDisplay {
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();  // stops the Xvfb this started
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool Start(std::string& problem);
    const std::string& Name() const { return name_; }  // e.g. ":12"

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace frontend
