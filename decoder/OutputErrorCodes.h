// The decoder's codes for the system errors of writing an output file.
#pragma once

#include "decoder/decoder.h"

#include <cerrno>

// For a failure to create, open or rename the file.
inline int OutputCreateErrorCode(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return XA_ERROR_OUTPUT_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return XA_ERROR_OUTPUT_DISK_FULL;
    case ENOMEM:
        return XA_ERROR_OUT_OF_MEMORY;
    default:
        return XA_ERROR_OUTPUT_CREATE_FAILED;
    }
}

// For a failure to write, truncate or close it.
inline int OutputWriteErrorCode(int error) {
    return error == ENOSPC || error == EDQUOT ? XA_ERROR_OUTPUT_DISK_FULL : XA_ERROR_OUTPUT_WRITE_FAILED;
}
