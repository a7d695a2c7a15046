#pragma once
// The output folder and the files written into it. Every file is written
// under a temporary name in the folder and renamed to its own name only
// when all of the run's files are complete, so that an interrupted or
// failed run leaves the folder as it was. Files of other names are never
// touched.
#include <string>

// Makes the folder (and the folders above it) when missing. False with
// `error` set when it cannot be made or is not a folder.
bool make_output_folder(const std::string& folder, std::string& error);

class PendingFile {
public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    ~PendingFile();

    // Makes an empty temporary file for `name` in `folder`, with the
    // permissions a new file gets. False with `error` set when it cannot.
    bool create(const std::string& folder, const std::string& name, std::string& error);
    const std::string& temporary_path() const { return temporary_; }
    const std::string& final_path() const { return final_; }
    // Renames the temporary file to its own name.
    bool install(std::string& error);

private:
    std::string temporary_;
    std::string final_;
};

// "FILE: reason" for a failed write.
std::string write_error(const std::string& path);
