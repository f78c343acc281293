// Baud rates without a termios constant go through the kernel's termios2
// (its own header clashes with <termios.h>, so it lives apart).
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform {

bool SetOtherBaudRate(int fd, int rate)
{
    termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = tio.c_ospeed = speed_t(rate);
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

} // namespace platform
