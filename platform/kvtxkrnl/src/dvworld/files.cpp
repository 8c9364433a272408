#include <dvworld/files.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvworld {

int OpenRegularFile(const std::filesystem::path& path, int flags, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = path.string() + why;
        return -1;
    };
    // Without O_NONBLOCK the open of a named pipe waits for its other end.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int e = errno;
        struct stat st;
        if (e == ELOOP && (flags & O_NOFOLLOW) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return fail(" is a symbolic link");
        // A pipe without a reader refuses a writer that does not wait.
        if (e == ENXIO)
            return fail(" is not a regular file");
        return fail(std::string(": ") + std::strerror(e));
    }
    struct stat st;
    if (::fstat(fd, &st) < 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(" is not a regular file");
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string NotATapeFile(const std::filesystem::path& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) < 0 || S_ISREG(st.st_mode))
        return {};
    return path.string() + " is not a regular file";
}

}  // namespace dvworld
