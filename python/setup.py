"""Builds the tessadox package: the C extension with the engine built into
it, so that nothing but libpng needs to be installed to use it.

Where the engine comes from:
- In the source tree, CMake describes it: the sources, flags and version of
  its target `tessadox_engine` in ../CMakeLists.txt, read through CMake's
  file API from a configure of the project in a temporary folder. The
  source distribution carries that description (engine/engine.json) beside
  the very files it names, copied when the sdist is made.
- From the source distribution, engine/ is read as it is: no CMake needed.
- With TESSADOX_USE_SYSTEM_LIBRARY=1 in the environment, nothing is built
  in: the extension links the installed libtessadox that pkg-config finds
  (libtessadox-dev, or PKG_CONFIG_PATH pointed at a prefix's pkgconfig
  folder), as a distribution's package does.

Every build goes to a temporary folder of its own, removed at the end, so a
build never reuses what an earlier one left with other settings."""

import atexit
import concurrent.futures
import copy
import json
import os
import pathlib
import shutil
import subprocess
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_TREE = HERE.parent
CARRIED_ENGINE = HERE / "engine"
ENGINE_TARGET = "tessadox_engine"
SYSTEM_LIBRARY = "tessadox >= 3"
EXTENSION_SOURCES = [f"src/tessadox/{name}.c" for name in ("module", "keywords", "picture")]


def temporary_folder(purpose: str) -> pathlib.Path:
    folder = pathlib.Path(tempfile.mkdtemp(prefix=f"tessadox-{purpose}-"))
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    return folder


def run(command: list[str], failure: str) -> str:
    try:
        done = subprocess.run(command, check=True, capture_output=True, text=True)
    except FileNotFoundError:
        raise SystemExit(f"setup.py: {command[0]} is not installed; {failure}")
    except subprocess.CalledProcessError as failed:
        raise SystemExit(f"setup.py: {failure}\n{failed.stdout}{failed.stderr}")
    return done.stdout


def described_by_cmake(build: pathlib.Path) -> dict:
    """The engine's target as CMake configures it in `build`: its sources,
    compile flags, definitions and include folders, relative to the source
    tree (or to `build` for what the configure writes), and the version."""
    query = build / ".cmake" / "api" / "v1" / "query"
    query.mkdir(parents=True)
    for kind in ("codemodel-v2", "cache-v2"):
        (query / kind).touch()
    run(
        ["cmake", "-S", str(SOURCE_TREE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
         "-DTESSADOX_TESTS=OFF", "-DTESSADOX_SERVER=OFF", "-DTESSADOX_BENCHMARKS=OFF"],
        "cmake could not configure the project to describe the engine "
        "(Debian: apt install cmake libpng-dev)",
    )
    reply = build / ".cmake" / "api" / "v1" / "reply"
    read = lambda name: json.loads((reply / name).read_text(encoding="utf-8"))
    index = read(next(reply.glob("index-*.json")).name)["reply"]
    cache = read(index["cache-v2"]["jsonFile"])
    version = next(e["value"] for e in cache["entries"] if e["name"] == "CMAKE_PROJECT_VERSION")
    codemodel = read(index["codemodel-v2"]["jsonFile"])
    targets = codemodel["configurations"][0]["targets"]
    target = read(next(t["jsonFile"] for t in targets if t["name"] == ENGINE_TARGET))
    [group] = target["compileGroups"]

    def relative(path: str) -> str:
        path = pathlib.Path(path)
        if path.is_relative_to(build):
            return str(pathlib.Path("generated") / path.relative_to(build))
        return str(path.relative_to(SOURCE_TREE))

    return {
        "version": version,
        "sources": [target["sources"][i]["path"] for i in group["sourceIndexes"]],
        "flags": " ".join(f["fragment"] for f in group["compileCommandFragments"]).split(),
        "defines": [d["define"] for d in group.get("defines", [])],
        "includes": [relative(i["path"]) for i in group.get("includes", [])],
    }


def gather_engine(destination: pathlib.Path) -> dict:
    """Copies the engine into `destination` as the source distribution
    carries it: the sources CMake names, every header of the folders they
    include from, and engine.json, their description."""
    configured = temporary_folder("cmake")
    engine = described_by_cmake(configured)

    def origin_of(folder: str) -> pathlib.Path:
        if folder.startswith("generated"):
            return configured / pathlib.Path(folder).relative_to("generated")
        return SOURCE_TREE / folder

    copies = [(SOURCE_TREE / source, destination / source) for source in engine["sources"]]
    for folder in engine["includes"]:
        for header in origin_of(folder).rglob("*"):
            if header.suffix in (".h", ".hpp"):
                name = header.relative_to(origin_of(folder))
                copies.append((header, destination / folder / name))
    for origin, copy in copies:
        copy.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(origin, copy)
    (destination / "engine.json").write_text(json.dumps(engine, indent=1) + "\n", encoding="utf-8")
    return engine


def engine_folder() -> pathlib.Path | None:
    """Where the engine to build in lies: the source distribution's, or
    one gathered from the source tree now; None for the system's library."""
    if os.environ.get("TESSADOX_USE_SYSTEM_LIBRARY") == "1":
        return None
    if (CARRIED_ENGINE / "engine.json").is_file():
        return CARRIED_ENGINE
    if not (SOURCE_TREE / "CMakeLists.txt").is_file():
        raise SystemExit(
            "setup.py: no engine/ beside setup.py and no source tree above it: build from "
            "the source distribution, or set TESSADOX_USE_SYSTEM_LIBRARY=1 to link libtessadox"
        )
    folder = temporary_folder("engine")
    gather_engine(folder)
    return folder


def pkg_config(*arguments: str) -> list[str]:
    """pkg-config's answer for the installed library, split into words."""
    return run(
        ["pkg-config", *arguments, SYSTEM_LIBRARY],
        "pkg-config finds no libtessadox 3 or later (TESSADOX_USE_SYSTEM_LIBRARY=1): install "
        "libtessadox-dev, or set PKG_CONFIG_PATH to the pkgconfig folder of its prefix",
    ).split()


class build_with_engine(build_ext):
    """build_ext, always in full, and with the engine's C++ compiled
    first, with its own flags, into objects that the extension links. Only
    the module's entry point is exported, so that the engine's functions
    never meet those of a libtessadox that the same process loads."""

    engine: pathlib.Path | None = None

    def finalize_options(self):
        super().finalize_options()
        self.force = True

    def build_extension(self, ext):
        if self.engine is not None:
            ext.extra_objects = self.compile_engine() + ext.extra_objects
            exports = pathlib.Path(self.build_temp) / "exports.map"
            exports.write_text(f"{{ global: PyInit_{ext.name.split('.')[-1]}; local: *; }};\n")
            ext.extra_link_args = [*ext.extra_link_args, f"-Wl,--version-script={exports}"]
        super().build_extension(ext)

    def compile_engine(self) -> list[str]:
        description = json.loads((self.engine / "engine.json").read_text(encoding="utf-8"))
        # The C++ compiler with CMake's flags alone, as the library is built:
        # not Python's own (-O2 -fwrapv -g and the like), which would make
        # the engine slower than the command's.
        compiler = copy.copy(self.compiler)
        compiler.set_executable("compiler_so", self.compiler.compiler_cxx[:1])
        compile_one = lambda source: compiler.compile(
            [str(self.engine / source)],
            output_dir=self.build_temp,
            macros=[(define, None) for define in description["defines"]],
            include_dirs=[str(self.engine / folder) for folder in description["includes"]],
            extra_postargs=description["flags"],
        )
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
            return [o for objects in pool.map(compile_one, description["sources"]) for o in objects]


class sdist_with_engine(sdist):
    """sdist, with the engine's sources gathered from the tree into engine/
    and the project's licence."""

    engine: pathlib.Path | None = None

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        carried = pathlib.Path(base_dir) / "engine"
        if self.engine is not None:
            shutil.copytree(self.engine, carried, dirs_exist_ok=True)
        else:
            gather_engine(carried)
        for licence in (HERE / "LICENSE", SOURCE_TREE / "LICENSE"):
            if licence.is_file():
                shutil.copy2(licence, pathlib.Path(base_dir) / "LICENSE")
                break


def extension_and_version(engine: pathlib.Path | None) -> tuple[Extension, str]:
    # Debian's hardening: relocations resolved at load, then read-only.
    hardening = ["-Wl,-z,relro", "-Wl,-z,now"]
    if engine is None:
        return Extension(
            "tessadox._tessadox",
            sources=EXTENSION_SOURCES,
            depends=["src/tessadox/binding.h"],
            extra_compile_args=[*pkg_config("--cflags"), "-Wall", "-Wextra", "-std=c11"],
            extra_link_args=[*pkg_config("--libs"), *hardening],
        ), pkg_config("--modversion")[0]
    description = json.loads((engine / "engine.json").read_text(encoding="utf-8"))
    headers = [str(engine / folder) for folder in description["includes"]]
    return Extension(
        "tessadox._tessadox",
        sources=EXTENSION_SOURCES,
        depends=["src/tessadox/binding.h"],
        include_dirs=headers,
        extra_compile_args=["-Wall", "-Wextra", "-std=c11"],
        libraries=["png"],
        extra_link_args=["-pthread", *hardening],
        language="c++",
    ), description["version"]


def main():
    engine = engine_folder()
    build_with_engine.engine = sdist_with_engine.engine = engine
    extension, version = extension_and_version(engine)
    setup(
        version=version,
        package_dir={"": "src"},
        packages=["tessadox"],
        package_data={"tessadox": ["py.typed", "__init__.pyi"]},
        ext_modules=[extension],
        cmdclass={"build_ext": build_with_engine, "sdist": sdist_with_engine},
        # Every build in a folder of its own: nothing of an earlier build,
        # made with other settings, is taken for this one's.
        options={"build": {"build_base": str(temporary_folder("build"))}},
        zip_safe=False,
    )


main()
