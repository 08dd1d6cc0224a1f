"""casemix serve end to end: the real service on a loopback port, driven
with curl and http.client, its answers compared with casemix group."""

import http.client
import json
import os
import re
import signal
import socket
import subprocess
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from conftest import (EXAMPLES, SLOW, casemix_command, copy_tables, example_files, group_file,
                      json_error)

JSON = {"Content-Type": "application/json"}
LINES = {"Content-Type": "application/x-ndjson"}


def curl(*arguments, timeout=120):
    result = subprocess.run(["curl", "--silent", "--show-error", *arguments], capture_output=True,
                            timeout=timeout * SLOW)
    return result


def raw_exchange(port, data, seconds=10):
    """Sends bytes on a fresh connection and reads until the service closes it."""
    with socket.create_connection(("127.0.0.1", port), timeout=seconds * SLOW) as connection:
        connection.sendall(data)
        answer = b""
        while True:
            try:
                chunk = connection.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                break
            answer += chunk
    return answer


def lines_file(tmp_path, count, extra=(), first=b""):
    """count request lines cycled from the examples, with the extra lines (bytes) spread among them."""
    requests = [line for path in example_files() for line in path.read_bytes().splitlines() if line]
    path = tmp_path / f"requests-{count}.jsonl"
    with open(path, "wb") as out:
        out.write(first)
        for i in range(count):
            if extra and i % 997 == 500:
                out.write(extra[(i // 997) % len(extra)] + b"\n")
            else:
                out.write(requests[i % len(requests)] + b"\n")
    return path


# --- grouping -----------------------------------------------------------------

def test_every_example_grouped_one_at_a_time_and_as_lines_equals_casemix_group(start):
    service = start()
    connection = service.connection()  # one keep-alive connection for them all
    for path in example_files():
        expected = group_file(path).splitlines()
        requests = path.read_text().splitlines()
        for request, response in zip(requests, expected):
            status, headers, body = service.request("POST", "/v1/group", request.encode(), JSON, connection)
            if response == b"{}":
                assert status == 400, request
                continue
            assert (status, headers["Content-Type"], body) == (200, "application/json", response), path.name
        result = curl("-H", "Content-Type: application/x-ndjson", "--data-binary", f"@{path}",
                      f"{service.url}/v1/group")
        assert result.returncode == 0, result.stderr
        assert result.stdout == group_file(path), path.name
    connection.close()


def test_a_json_lines_body_of_100000_lines_streams_back_as_the_file_groups(start, tmp_path):
    # Blank, malformed and not UTF-8 lines are answered with {} in place, and
    # a byte order mark before the first line is passed over, as casemix group does.
    path = lines_file(tmp_path, 100_000, extra=(b"", b"not json", b'{"Spell":{}}', b'{"Group":"EM\xff"}'),
                      first=b"\xef\xbb\xbf")
    service = start("--jobs", "4")
    result = curl("-H", "Content-Type: application/x-ndjson", "-T", str(path), "-X", "POST",
                  f"{service.url}/v1/group", timeout=300)
    assert result.returncode == 0, result.stderr
    expected = group_file(path)
    assert result.stdout.count(b"\n") == 100_000
    assert result.stdout == expected


@pytest.mark.parametrize("piece", [1, 7, 4096])
def test_lines_cut_across_the_pieces_of_a_chunked_body_are_joined(start, tmp_path, piece):
    # The last line has no newline; it is still a request.
    path = EXAMPLES / "apc.jsonl"
    body = path.read_bytes().rstrip(b"\n")
    service = start()
    pieces = (body[i:i + piece] for i in range(0, len(body), piece))
    connection = service.connection()
    connection.request("POST", "/v1/group", body=pieces, headers=LINES, encode_chunked=True)
    response = connection.getresponse()
    assert (response.status, response.getheader("Content-Type")) == (200, "application/x-ndjson")
    assert response.read() == group_file(path)


def test_explain_answers_the_response_and_its_steps(start):
    service = start()
    request = (EXAMPLES / "apc.jsonl").read_text().splitlines()[0]
    status, _, body = service.request("POST", "/v1/explain", request.encode(), JSON)
    if status == 500 and json_error(body)["error"] == "explain_failed":
        pytest.skip("the library does not explain requests yet")
    assert status == 200
    document = json.loads(body)
    assert set(document) >= {"Response", "Explanation"}
    expected = json.loads(group_file(EXAMPLES / "apc.jsonl").splitlines()[0])
    assert document["Response"] == expected


def test_schema_info_health_and_readiness(start, demo_tables, synthetic_tables):
    service = start("--tables", f"now={demo_tables}", "--tables", f"next={synthetic_tables}")
    schema = subprocess.run(casemix_command("schema", "--tables", str(demo_tables)), capture_output=True,
                            timeout=60 * SLOW)
    status, _, body = service.request("GET", "/v1/schema")
    assert (status, json.loads(body)) == (200, json.loads(schema.stdout))
    status, _, body = service.request("GET", "/v1/schema?tables=next")
    assert status == 200 and json.loads(body)

    status, _, body = service.request("GET", "/v1/info")
    info = json.loads(body)
    assert status == 200 and info["DefaultTableSet"] == "now"
    assert [entry["Name"] for entry in info["TableSets"]] == ["now", "next"]
    fingerprints = [entry["Fingerprint"] for entry in info["TableSets"]]
    assert all(re.fullmatch("[0-9a-f]{64}", value) for value in fingerprints)
    assert fingerprints[0] != fingerprints[1]
    for entry in info["TableSets"]:
        assert entry["Ready"] and entry["Status"]["Code"] == 0
        assert {mode["Code"] for mode in entry["Modes"]} >= {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"}
        assert all(mode["Status"] == "ready" for mode in entry["Modes"])
    assert info["Version"]

    assert service.request("GET", "/healthz")[:1] == (200,)
    assert service.request("GET", "/readyz")[:1] == (200,)


def test_a_table_set_that_does_not_open_leaves_the_service_alive_but_not_ready(start, demo_tables, tmp_path):
    service = start("--tables", f"good={demo_tables}", "--tables", f"missing={tmp_path / 'nowhere'}", ready=False)
    deadline = time.monotonic() + 30 * SLOW
    while "table set missing" not in service.log() and time.monotonic() < deadline:
        time.sleep(0.05)
    assert service.request("GET", "/healthz")[0] == 200
    status, _, body = service.request("GET", "/readyz")
    assert status == 503 and "missing" in json_error(body)["detail"]
    request = (EXAMPLES / "em.jsonl").read_text().splitlines()[0].encode()
    status, _, body = service.request("POST", "/v1/group?tables=missing", request, JSON)
    assert (status, json_error(body)["error"]) == (503, "tables_not_ready")
    assert service.request("POST", "/v1/group?tables=good", request, JSON)[0] == 200


# --- protocol hygiene ---------------------------------------------------------

ONE = (EXAMPLES / "em.jsonl").read_text().splitlines()[0]


@pytest.mark.parametrize("method, path, headers, body, status, error", [
    ("GET", "/nowhere", {}, None, 404, "not_found"),
    ("GET", "/v1/group", {}, None, 405, "method_not_allowed"),
    ("POST", "/v1/info", JSON, b"{}", 405, "method_not_allowed"),
    ("DELETE", "/v1/group", {}, None, 405, "method_not_allowed"),
    ("POST", "/v1/group", {"Content-Type": "text/plain"}, ONE.encode(), 415, "unsupported_media_type"),
    ("POST", "/v1/group", {}, ONE.encode(), 415, "unsupported_media_type"),
    ("POST", "/v1/explain", LINES, ONE.encode(), 415, "unsupported_media_type"),
    ("POST", "/v1/group", JSON, b"x" * 5000, 413, "body_too_large"),
    ("POST", "/v1/group", JSON, b"not json", 400, "not_a_request"),
    ("POST", "/v1/group", JSON, b"", 400, "not_a_request"),
    ("POST", "/v1/group", JSON, b'{"Spell":{}}', 400, "not_a_request"),
    ("POST", "/v1/group", JSON, b'{"Group":"EM\xff","Spell":{}}', 400, "not_a_request"),
    ("POST", "/v1/explain", JSON, b"[1,2]", 400, "not_a_request"),
    ("POST", "/v1/group?tables=nosuch", JSON, ONE.encode(), 404, "unknown_table_set"),
    ("GET", "/v1/schema?tables=nosuch", {}, None, 404, "unknown_table_set"),
    ("POST", "/v1/admin/reload", {}, b"", 403, "reload_disabled"),
])
def test_errors_have_their_status_and_a_json_body(start, method, path, headers, body, status, error):
    service = start("--max-body", "4096")
    got, response_headers, answer = service.request(method, path, body, headers)
    assert (got, json_error(answer)["error"]) == (status, error)
    assert response_headers["Content-Type"] == "application/json"
    if status == 405:
        assert response_headers["Allow"] in ("POST", "GET, HEAD")
    if error == "not_a_request":
        assert "{}" in json_error(answer)["detail"]  # says what the library would have answered


def test_bodies_without_length_beyond_the_limit_or_unreadable_are_refused_and_the_connection_closed(start):
    service = start("--max-body", "4096")
    # No Content-Length and not chunked.
    answer = raw_exchange(service.port, b"POST /v1/group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n\r\n")
    assert answer.startswith(b"HTTP/1.1 411 ") and b'"length_required"' in answer
    # Chunked, longer than the limit: refused while it is read.
    chunk = b"x" * 3000
    body = b"".join(b"%x\r\n%s\r\n" % (len(chunk), chunk) for _ in range(3)) + b"0\r\n\r\n"
    answer = raw_exchange(service.port, b"POST /v1/group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                        b"Transfer-Encoding: chunked\r\n\r\n" + body)
    assert answer.startswith(b"HTTP/1.1 413 ") and answer.count(b"HTTP/1.1") == 1
    # A refused body is never read as the next request: the connection closes after the answer.
    answer = raw_exchange(service.port, b"POST /v1/group HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                                        b"Content-Length: 40\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\n\r\n\r\n")
    assert answer.startswith(b"HTTP/1.1 415 ") and answer.count(b"HTTP/1.1") == 1
    # A request line that cannot be read.
    answer = raw_exchange(service.port, b"NONSENSE\r\n\r\n")
    assert answer.startswith(b"HTTP/1.1 400 ") and b'"error"' in answer
    # curl waits for 100 Continue on a large body, and gets the refusal instead.
    result = curl("-o", "/dev/null", "-w", "%{http_code}", "-H", "Content-Type: application/json",
                  "-H", "Expect: 100-continue", "--data-binary", "x" * 10000, f"{service.url}/v1/group")
    assert result.stdout == b"413"


def test_a_json_lines_line_beyond_the_limit_is_answered_empty_in_its_place(start, tmp_path):
    # As casemix group answers a line over its --max-line.
    path = tmp_path / "long.jsonl"
    path.write_text((ONE + "\n") * 3 + "{" + "x" * 9000 + "}\n" + ONE + "\n" + "y" * 5000)
    service = start("--max-body", "4096")
    status, _, body = service.request("POST", "/v1/group", path.read_bytes(), LINES)
    assert status == 200
    assert body.splitlines()[3:] == [b"{}", body.splitlines()[0], b"{}"]
    assert body == group_file(path, max_line=4096)


def test_connections_beyond_the_limit_are_answered_503(start):
    service = start("--max-connections", "2")
    held = [service.connection() for _ in range(2)]
    for connection in held:  # each holds a thread while it is kept alive
        # The readiness probe's connection holds its thread until the
        # service sees it closed, which a loaded machine may delay.
        deadline = time.monotonic() + 20 * SLOW
        while service.request("GET", "/healthz", connection=connection)[0] != 200:
            assert time.monotonic() < deadline, "a connection was never let in below the limit"
            time.sleep(0.05)
    answer = raw_exchange(service.port, b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
    assert answer.startswith(b"HTTP/1.1 503 ") and b'"too_many_connections"' in answer
    held[0].close()
    deadline = time.monotonic() + 20 * SLOW  # the thread is free once the service sees the close
    while time.monotonic() < deadline:
        if service.request("GET", "/healthz")[0] == 200:
            break
        time.sleep(0.05)
    else:
        raise AssertionError("no connection was let in after one closed")
    held[1].close()


# --- table sets and reloading -------------------------------------------------

def fingerprint(service, name, headers):
    info = json.loads(service.request("GET", "/v1/info", headers=headers)[2])
    return next(entry for entry in info["TableSets"] if entry["Name"] == name)


def test_reload_swaps_a_good_set_in_and_keeps_the_old_one_when_the_new_one_is_damaged(
        start, tmp_path, demo_tables, synthetic_tables):
    token_file = tmp_path / "token"
    token_file.write_text("reload-test-token\n")
    token_file.chmod(0o600)
    auth = {"Authorization": "Bearer reload-test-token"}
    live = copy_tables(demo_tables, tmp_path / "live")
    service = start("--tables", f"live={live}", "--tables", f"fixed={demo_tables}", "--token-file", str(token_file),
                    ready=False)
    service.auth = auth
    service.wait_ready()
    demo_print = fingerprint(service, "live", auth)["Fingerprint"]
    request = (EXAMPLES / "apc.jsonl").read_text().splitlines()[0].encode()

    # A good new set: swapped in, and the answers are the new tables'.
    copy_tables(synthetic_tables, live)
    status, _, body = service.request("POST", "/v1/admin/reload", b"", auth)
    assert status == 200 and all(entry["Reloaded"] for entry in json.loads(body)["TableSets"])
    synthetic_print = fingerprint(service, "live", auth)["Fingerprint"]
    assert synthetic_print != demo_print
    expected = group_file(EXAMPLES / "apc.jsonl", tables=synthetic_tables).splitlines()[0]
    assert service.request("POST", "/v1/group?tables=live", request, {**JSON, **auth})[2] == expected

    # A damaged set: reported, and the set in service stays.
    lists = live / "Lists.csv.enc"
    lists.write_bytes(lists.read_bytes()[:100] + b"\x00garbage")
    status, _, body = service.request("POST", "/v1/admin/reload", b"", auth)
    report = json.loads(body)
    assert status == 500 and report["error"] == "reload_failed" and "live" in report["detail"]
    entry = next(entry for entry in report["TableSets"] if entry["Name"] == "live")
    assert not entry["Reloaded"] and entry["Reason"] and entry["Fingerprint"] == synthetic_print
    live_entry = fingerprint(service, "live", auth)
    assert live_entry["Fingerprint"] == synthetic_print and live_entry["Ready"]
    assert live_entry["LastLoad"]["Succeeded"] is False
    assert service.request("POST", "/v1/group?tables=live", request, {**JSON, **auth})[2] == expected
    assert service.request("GET", "/readyz", headers=auth)[0] == 200

    # SIGHUP reloads too: the demo tables come back.
    copy_tables(demo_tables, live)
    service.process.send_signal(signal.SIGHUP)
    deadline = time.monotonic() + 30 * SLOW
    success_line = 'casemix_table_reloads_total{tables="live",result="success"} 2'
    while time.monotonic() < deadline:
        metrics = service.request("GET", "/metrics", headers=auth)[2].decode()
        if success_line in metrics:
            break
        time.sleep(0.05)
    assert fingerprint(service, "live", auth)["Fingerprint"] == demo_print
    assert 'casemix_table_reloads_total{tables="live",result="failure"} 1' in metrics
    assert success_line in metrics
    assert f'casemix_table_set_info{{tables="live",fingerprint="{demo_print}"}} 1' in metrics


def test_a_reload_while_lines_stream_leaves_the_stream_on_its_old_tables(start, tmp_path, demo_tables,
                                                                         synthetic_tables):
    token_file = tmp_path / "token"
    token_file.write_text("t0ken")
    token_file.chmod(0o600)
    auth = {"Authorization": "Bearer t0ken"}
    live = copy_tables(demo_tables, tmp_path / "live")
    service = start("--tables", str(live), "--token-file", str(token_file), ready=False)
    service.auth = auth
    service.wait_ready()
    path = lines_file(tmp_path, 20_000)
    expected = group_file(path, tables=demo_tables)
    output = tmp_path / "out.jsonl"
    stream = subprocess.Popen(["curl", "--silent", "--show-error", "--limit-rate", "2M", "-o", str(output),
                               "-H", "Authorization: Bearer t0ken", "-H", "Content-Type: application/x-ndjson",
                               "--data-binary", f"@{path}", f"{service.url}/v1/group"])
    deadline = time.monotonic() + 30 * SLOW
    while not (output.exists() and output.stat().st_size > 0):  # the stream has begun
        assert time.monotonic() < deadline, "the stream did not start"
        time.sleep(0.02)
    copy_tables(synthetic_tables, live)
    assert service.request("POST", "/v1/admin/reload", b"", auth)[0] == 200
    assert stream.wait(timeout=300 * SLOW) == 0
    assert output.read_bytes() == expected


# --- the token ------------------------------------------------------------------

def test_with_a_token_every_request_but_healthz_needs_it_and_it_is_never_shown(start, tmp_path):
    secret = "s3cret-Token-1234567890"
    token_file = tmp_path / "token"
    token_file.write_text(secret + "\n")
    token_file.chmod(0o640)
    service = start("--token-file", str(token_file), ready=False)
    service.auth = {"Authorization": f"Bearer {secret}"}
    service.wait_ready()
    cases = [
        ({}, 401), ({"Authorization": "Bearer wrong"}, 401), ({"Authorization": f"Bearer {secret}x"}, 401),
        ({"Authorization": f"Bearer {secret[:-1]}"}, 401), ({"Authorization": f"Basic {secret}"}, 401),
        ({"Authorization": f"Bearer {secret}"}, 200), ({"Authorization": f"bearer  {secret}"}, 200),
    ]
    seen = []
    for path in ("/readyz", "/metrics", "/v1/info", "/v1/schema"):
        for headers, status in cases:
            got, response_headers, body = service.request("GET", path, headers=headers)
            assert got == status, (path, headers)
            if status == 401:
                assert json_error(body)["error"] == "unauthorized"
                assert response_headers["WWW-Authenticate"].startswith("Bearer")
            seen.append(body)
    for headers, status in cases:
        got, _, body = service.request("POST", "/v1/group", ONE.encode(), {**JSON, **headers})
        assert got == status
        seen.append(body)
    assert service.request("GET", "/healthz")[0] == 200
    seen.append(service.request("POST", "/v1/admin/reload", b"", service.auth)[2])
    answer = raw_exchange(service.port, b"POST /v1/admin/reload HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                          secret.encode() + b"\r\nContent-Length: 2000000\r\n\r\nxx")
    assert answer.startswith(b"HTTP/1.1 413 ")  # a body it does not use is not read
    seen.append(answer)
    assert service.stop() == 0
    assert all(secret.encode() not in body for body in seen)
    log = service.log()
    assert secret not in log and "Authorization" not in log
    assert log.count('"POST /v1/group"') == len(cases)  # one line per request
    assert log.count('"POST /v1/admin/reload" 413') == 1


@pytest.mark.parametrize("content, mode, says", [
    ("", 0o600, "empty"),
    (" \n\t\n", 0o600, "empty"),
    ("two words", 0o600, "white space"),
    ("readable-by-all", 0o644, "other users"),
])
def test_a_token_file_that_is_empty_or_open_to_others_is_refused(tmp_path, content, mode, says):
    token_file = tmp_path / "token"
    token_file.write_text(content)
    token_file.chmod(mode)
    result = subprocess.run(casemix_command("serve", "--listen", "127.0.0.1:0", "--token-file", str(token_file)),
                            capture_output=True, timeout=30 * SLOW)
    assert result.returncode == 1 and says in result.stderr.decode()
    assert content.strip() == "" or content.encode() not in result.stderr


@pytest.mark.parametrize("arguments, status", [
    (["--listen", "127.0.0.1"], 2),
    (["--listen", "127.0.0.1:99999"], 2),
    (["--tables", "a=x", "--tables", "a=y"], 2),
    (["--tables", "name="], 2),
])
def test_a_wrong_command_line_is_a_usage_error(arguments, status):
    result = subprocess.run(casemix_command("serve", *arguments), capture_output=True, timeout=30 * SLOW)
    assert result.returncode == status, result.stderr


def test_a_port_in_use_is_a_failure(start):
    service = start()
    result = subprocess.run(casemix_command("serve", "--listen", f"127.0.0.1:{service.port}"), capture_output=True,
                            timeout=30 * SLOW)
    assert result.returncode == 1 and b"cannot listen" in result.stderr


# --- concurrency and shutdown -------------------------------------------------

def test_concurrent_clients_get_what_one_client_gets(start, tmp_path):
    service = start("--jobs", "4")
    requests = [line for path in example_files() for line in path.read_text().splitlines()]
    singles = tmp_path / "singles.jsonl"
    singles.write_text("\n".join(requests) + "\n")
    expected = dict(zip(requests, group_file(singles).splitlines()))
    stream = lines_file(tmp_path, 5_000)
    stream_expected = group_file(stream)

    def one_client(seed):
        connection = service.connection()
        wrong = 0
        for i in range(300):
            request = requests[(seed * 31 + i * 7) % len(requests)]
            status, _, body = service.request("POST", "/v1/group", request.encode(), JSON, connection)
            wrong += body != expected[request] and not (status == 400 and expected[request] == b"{}")
        connection.close()
        return wrong

    def one_stream(_):
        result = curl("-H", "Content-Type: application/x-ndjson", "--data-binary", f"@{stream}",
                      f"{service.url}/v1/group")
        return result.stdout == stream_expected

    with ThreadPoolExecutor(max_workers=20) as pool:
        clients = [pool.submit(one_client, seed) for seed in range(16)]
        streams = [pool.submit(one_stream, n) for n in range(4)]
        assert [client.result(timeout=300 * SLOW) for client in clients] == [0] * 16
        assert all(stream.result(timeout=300 * SLOW) for stream in streams)


def test_shutdown_finishes_the_requests_in_flight_and_exits_0(start, tmp_path):
    service = start("--jobs", "2")
    path = lines_file(tmp_path, 20_000)
    expected = group_file(path)
    idle = service.connection()  # kept alive across the signal
    assert service.request("GET", "/healthz", connection=idle)[0] == 200
    outputs = [tmp_path / f"out-{n}.jsonl" for n in range(4)]
    # Slow readers keep the streams in flight while the signal arrives.
    streams = [subprocess.Popen(["curl", "--silent", "--show-error", "--limit-rate", "4M", "-o", str(output),
                                 "-H", "Content-Type: application/x-ndjson", "--data-binary", f"@{path}",
                                 f"{service.url}/v1/group"]) for output in outputs]
    deadline = time.monotonic() + 30 * SLOW
    while not all(output.exists() and output.stat().st_size > 0 for output in outputs):
        assert time.monotonic() < deadline, "the streams did not start"
        time.sleep(0.02)
    assert service.request("GET", "/healthz", connection=idle)[0] == 200  # fresh, well within its idle time
    service.process.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + 10 * SLOW
    while time.monotonic() < deadline:  # the listening socket goes first
        try:
            socket.create_connection(("127.0.0.1", service.port), timeout=1).close()
            time.sleep(0.02)
        except OSError:
            break
    else:
        raise AssertionError("the service still accepts connections after SIGTERM")
    # A new request on an open connection is turned away while the streams finish.
    status, _, body = service.request("GET", "/healthz", connection=idle)
    assert (status, json_error(body)["error"]) == (503, "shutting_down")
    for stream, output in zip(streams, outputs):
        assert stream.wait(timeout=300 * SLOW) == 0
        assert output.read_bytes() == expected
    assert service.stop() == 0
    assert "stopped" in service.log()


# --- metrics and the access log -------------------------------------------------

def test_metrics_count_requests_records_and_durations(start):
    service = start()
    apc = (EXAMPLES / "apc.jsonl").read_text().splitlines()[0].encode()
    for _ in range(3):
        service.request("POST", "/v1/group", apc, JSON)
    service.request("POST", "/v1/group", b"nonsense", JSON)
    service.request("POST", "/v1/group", b'{"Group":"ZZZ","Spell":{}}', JSON)
    service.request("GET", "/nowhere")
    body = service.request("GET", "/metrics")[2].decode()
    samples = dict(line.rsplit(" ", 1) for line in body.splitlines() if line and not line.startswith("#"))
    assert samples['casemix_http_requests_total{endpoint="/v1/group",status="200",tables="default"}'] == "4"
    assert samples['casemix_http_requests_total{endpoint="/v1/group",status="400",tables="default"}'] == "1"
    assert samples['casemix_http_requests_total{endpoint="other",status="404",tables=""}'] == "1"
    assert samples['casemix_records_grouped_total{tables="default",mode="APC",success="true"}'] == "3"
    assert samples['casemix_records_grouped_total{tables="default",mode="invalid",success="false"}'] == "1"
    assert samples['casemix_records_grouped_total{tables="default",mode="other",success="false"}'] == "1"
    assert samples['casemix_http_request_duration_seconds_count{endpoint="/v1/group"}'] == "5"
    assert samples['casemix_http_request_duration_seconds_bucket{endpoint="/v1/group",le="+Inf"}'] == "5"
    assert samples['casemix_table_set_ready{tables="default"}'] == "1"
    assert any(key.startswith('casemix_table_set_info{tables="default",fingerprint="') for key in samples)
    for family in ("casemix_http_requests_total counter", "casemix_http_request_duration_seconds histogram"):
        assert f"# TYPE {family}" in body
    log = service.log()
    assert "nonsense" not in log and "Spell" not in log  # no bodies in the log
    assert re.search(r'127\.0\.0\.1:\d+ "POST /v1/group" 200 \d+B [0-9.]+s tables=default records=1', log)
