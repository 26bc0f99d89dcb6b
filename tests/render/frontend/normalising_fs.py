#!/usr/bin/python3
"""A folder that stores two names as one file, by a rule of its own: a FUSE
file system over a backing folder, for the render command's tests of
results whose names differ only so. The rules:

  composed  every name in Unicode's composed form (NFC), as APFS or ZFS
            with normalization=formC have it: "café" with a composed é and
            with an e and a combining accent are one file
  dashes    an underscore is a dash ("x_y" and "x-y" are one file): a rule
            that no check of names foresees

Its inode numbers are the backing folder's, the same for either name. Run in
the foreground until unmounted:

  normalising_fs.py BACKING MOUNTPOINT [composed|dashes]
"""
import errno
import os
import sys
import unicodedata

from fusepy import FUSE, FuseOSError, Operations


class Normalising(Operations):
    def __init__(self, backing, rule):
        self.backing = backing
        self.fold = (lambda name: name.replace("_", "-")) if rule == "dashes" else (
            lambda name: unicodedata.normalize("NFC", name))

    def real(self, path):
        return os.path.join(self.backing, self.fold(path.lstrip("/")))

    def access(self, path, mode):
        if not os.access(self.real(path), mode):
            raise FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        st = os.lstat(self.real(path))
        return {key: getattr(st, key) for key in (
            "st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def statfs(self, path):
        st = os.statvfs(self.real(path))
        return {key: getattr(st, key) for key in (
            "f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_files", "f_ffree", "f_namemax")}

    def mkdir(self, path, mode):
        os.mkdir(self.real(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def unlink(self, path):
        os.unlink(self.real(path))

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))

    def link(self, target, source):
        os.link(self.real(source), self.real(target))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self.real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self.real(path), times)

    def truncate(self, path, length, fh=None):
        os.truncate(self.real(path), length)

    def open(self, path, flags):
        return os.open(self.real(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self.real(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    rule = sys.argv[3] if len(sys.argv) > 3 else "composed"
    FUSE(Normalising(sys.argv[1], rule), sys.argv[2], foreground=True, nothreads=True, use_ino=True)
