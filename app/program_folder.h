// Whether the suite's program folder (ExePath) may supply code to load, decided on open
// descriptors: every folder from / down to it, and its netwrapper.dll, of this user or of
// root and written by no one else. What was checked is what gets loaded.
#pragma once

#include <string>

// An open file descriptor, closed with its owner.
class OwnedDescriptor {
  public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int fd) : fd_(fd) {}
    ~OwnedDescriptor();
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(other.Release()) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int Release();

  private:
    int fd_ = -1;
};

// The program folder and its library as checked.
struct ProgramFolder {
    OwnedDescriptor folder;   // the folder; not valid when it does not exist
    OwnedDescriptor library;  // its netwrapper.dll; not valid when the folder lacks one
    std::string refusal;      // why nothing may be loaded from it, one line; empty when fine
};

// Opens folder, every folder above it and its netwrapper.dll without following a link and
// checks each on its descriptor. A folder above may be writable by others only when it
// has the sticky bit (as /tmp): no one may then move or replace what is not theirs in it.
// A missing folder or library is not refused: loading from it fails and is reported as such.
ProgramFolder OpenProgramFolder(const std::string& folder);
