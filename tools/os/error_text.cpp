// ErrorText on every system: the number is a C library errno, never a
// Windows error code (errno 28, ENOSPC, read as a Windows code would name
// another fault altogether).
#include <cerrno>
#include <cstring>
#include <string>

#include "tool_error.h"
#include "tool_platform.h"

namespace tamblo {

std::string ErrorText(int error) {
  switch (error) {
    case ENOENT: return U8(u8"没有这个文件或目录");
    case EACCES:
    case EPERM: return U8(u8"没有权限");
    case EISDIR: return U8(u8"是一个目录");
    case ENOTDIR: return U8(u8"路径中有一段不是目录");
    case ENOSPC: return U8(u8"磁盘已满");
#ifdef EDQUOT  // not in the Windows C library
    case EDQUOT: return U8(u8"超出磁盘配额");
#endif
    case EROFS: return U8(u8"文件系统是只读的");
    case EEXIST: return U8(u8"文件已存在");
    case ENAMETOOLONG: return U8(u8"文件名太长");
    case ELOOP: return U8(u8"符号链接层数太多");
    case EIO: return U8(u8"输入输出错误");
    case EXDEV: return U8(u8"不在同一个文件系统上");
    case EFBIG: return U8(u8"文件太大");
    case EPIPE: return U8(u8"读的一方已关闭");
    // The tools never set a locale, so the C library's text is its ASCII
    // one on both systems: nothing to convert for the UTF-8 terminal.
    default: return U8(u8"系统错误 ") + std::to_string(error) + " (" + strerror(error) + ")";
  }
}

}  // namespace tamblo
