# tessadox-server in a container, built from this tree:
#
#   docker build -t tessadox-server:3 -f Containerfile .
#   podman build --format docker -t tessadox-server:3 -f Containerfile .
#   docker run --rm -p 127.0.0.1:8080:8080 --read-only tessadox-server:3
#
# It listens on 0.0.0.0:8080 inside, as user 10001, not root. Flags go after
# the image's name (--threads 2), or into the environment as
# TESSADOX_SERVER_<FLAG> (TESSADOX_SERVER_THREADS=2); those of the command
# line win. SIGTERM lets the requests in flight finish within --stop-seconds
# (10 by default: give `docker stop` -t 15 or more when you raise it).

FROM docker.io/library/debian:bookworm-slim AS build
RUN apt-get update \
 && apt-get install -y --no-install-recommends cmake g++ make libmicrohttpd-dev libpng-dev \
 && rm -rf /var/lib/apt/lists/*
COPY . /src
# The server and the shared library alone, staged under /staged/usr.
RUN cmake -S /src -B /build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DTESSADOX_TESTS=OFF -DTESSADOX_BENCHMARKS=OFF -DTESSADOX_SERVER=ON \
 && cmake --build /build -j"$(nproc)" --target tessadox-server server_manual_page \
 && DESTDIR=/staged cmake --install /build --component library \
 && DESTDIR=/staged cmake --install /build --component server

FROM docker.io/library/debian:bookworm-slim
RUN apt-get update \
 && apt-get install -y --no-install-recommends libmicrohttpd12 libpng16-16 \
 && rm -rf /var/lib/apt/lists/* /var/cache/apt/* /var/log/apt /var/log/dpkg.log
COPY --from=build /staged/usr/ /usr/
COPY deploy/container/entrypoint deploy/container/healthcheck /usr/local/bin/
RUN ldconfig
ENV TESSADOX_SERVER_LISTEN=0.0.0.0:8080
USER 10001:10001
EXPOSE 8080
HEALTHCHECK --interval=30s --timeout=5s --start-period=5s CMD ["/usr/local/bin/healthcheck"]
STOPSIGNAL SIGTERM
ENTRYPOINT ["/usr/local/bin/entrypoint"]
