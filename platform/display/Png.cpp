/*
 * Writes a pixel buffer to a PNG file through libpng, one converted row at a time. The target is
 * opened and checked first, and its old content is cut off only once it proves to be a regular
 * file. From then on a libpng error jumps back into writePng, which frees the structures, closes
 * the file and removes the partial picture.
 */
#include "Display.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace display {

namespace {
// Opens `path` for writing a picture: a new file or an existing regular one, never a
// symbolic link, FIFO or device (a FIFO without a reader would block the caller in
// open() until one comes). Null with `why` set when refused.
FILE* openPictureFile(const std::string& path, std::string& why) {
    // O_TRUNC is left out because the file's kind is not yet known. O_NONBLOCK makes opening a
    // FIFO without a reader fail at once.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        int e = errno;
        why = path + ": " + (e == ELOOP ? "is a symbolic link" : std::strerror(e));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = path + ": not a regular file";
        ::close(fd);
        return nullptr;
    }
    // O_NONBLOCK has served its purpose for the open and is taken off before the file is written.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
        why = path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        why = path + ": " + std::strerror(errno);
        ::close(fd);
    }
    return f;
}
} // namespace

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              size_t rowPixels, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (width <= 0 || height <= 0 || !pixels)
        return fail("empty image");
    std::string why;
    FILE* f = openPictureFile(path, why);
    if (!f)
        return fail(why);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // This call accepts null for either structure, so it fits both failures.
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return fail("libpng: out of memory");
    }
    // The row exists before setjmp, so a jump back does not skip its construction or destruction,
    // and returning from the error branch frees it.
    std::vector<png_byte> row(size_t(width) * 3);
    // libpng reports errors by jumping here, as no error handler of our own was given above.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path.c_str());
        return fail("libpng: write failed");
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = pixels + size_t(y) * rowPixels;
        for (int x = 0; x < width; ++x) {
            // The bytes are picked by shifting, whatever the host's byte order: 0x00336699 becomes
            // 33, 66, 99.
            row[size_t(x) * 3 + 0] = png_byte(src[x] >> 16);
            row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
            row[size_t(x) * 3 + 2] = png_byte(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a full disk can first show up as a failed
    // close.
    if (std::fclose(f) != 0)
        return fail(path + ": " + std::strerror(errno));
    return true;
}

} // namespace display
