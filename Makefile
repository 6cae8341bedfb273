# Thin front of the CMake presets. `make run` and `make test` work on a fresh machine:
# both install the stack first (scripts/setup is quick when everything is present).
JOBS ?= $(shell nproc)

.PHONY: setup build run test unit fuzz-smoke asan tsan tsan-threads bench package package-check \
	format clean

setup:
	scripts/setup

build: setup
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# Starts the application.
run: build
	build/default/bin/korvex-video-converter

test: unit fuzz-smoke

unit: build
	ctest --preset default

fuzz-smoke: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz

asan: setup
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

tsan: setup
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

# The engine's threaded parts under ThreadSanitizer: the converter's worker, notice and helper
# threads, the batch controller's hand-offs to the main thread, output names taken by batches
# and threads side by side, and the player's pipeline (demux, decode, display, sound device and
# event threads).
tsan-threads: setup
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target converter_tests workflow_tests player_tests transcoder_tests
	ctest --preset tsan -L 'converter|player'
	ctest --preset tsan -R '^(BatchControllerTest|DestinationNameTest)\.'
	ctest --preset tsan -j $(JOBS) -R '^(TranscoderLoopTest\.|Catalogue/CatalogueConversionTest\.PipelinedLoop)'

# The Debian package build/default/package/korvex-video-converter_<version>_<arch>.deb.
package: build
	cmake --build --preset default --target package

# Lints and validates the package and runs its programs unpacked (packaging/check-package).
package-check: package
	packaging/check-package build/default

bench: build
	@for b in build/default/bin/bench_*; do echo "== $$b"; $$b; done

format:
	find src tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
