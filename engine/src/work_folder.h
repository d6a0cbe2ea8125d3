// The engine's private folder in the temporary folder: per-call audio
// being recorded, converted sounds, an empty plugin folder. An engine
// that is killed cannot remove its folder, so each engine holds a lock on
// a file in its own, and a starting engine removes the folders of this
// user whose lock nobody holds.
#pragma once

#include <string>

namespace torvi {

class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    // Removes what engines that are gone left in base, then makes a new
    // folder there and locks it. false when it cannot be made.
    bool create(const std::string &base);
    // Removes the folder and its lock.
    void remove();
    const std::string &path() const { return path_; }

    // The folders in base left by engines that are gone, removed; their
    // number.
    static int removeLeftovers(const std::string &base);

private:
    std::string path_;
    int lockFd_ = -1;
};

} // namespace torvi
