# Builds the native extension with CMake and places it inside the package.
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        root = os.path.dirname(os.path.abspath(__file__))
        build_dir = os.path.join(root, "build-pip")
        subprocess.check_call([
            "cmake", "-S", root, "-B", build_dir, "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", "-DQL_TESTS=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ])
        subprocess.check_call(["cmake", "--build", build_dir, "--target", "_core", "--parallel"])
        built = os.path.join(build_dir, "python", "quorlane_core", "_core.abi3.so")
        dest = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copyfile(built, dest)

    def get_ext_filename(self, ext_name):
        return os.path.join(*ext_name.split(".")) + ".abi3.so"


setup(ext_modules=[CMakeExtension("quorlane_core._core")], cmdclass={"build_ext": CMakeBuild})
