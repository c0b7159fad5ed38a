"""What the DAV end-to-end tests share: running a step with a time limit, a free loopback
port, the servers (Radicale and Xandikos, real ones, storage in a private folder) and plain
HTTP requests to them."""
import base64
import ctypes
import http.client
import os
import signal
import socket
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

SKIP = 77
PR_SET_PDEATHSIG = 1
STEP_SECONDS = 60  # no single step of a healthy run comes near this
# Any name and password pass ("auth none"); the name owns its collections under /me/.
CREDENTIALS = base64.b64encode(b"me:secret").decode()


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(args, env, check=True, **kwargs):
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=STEP_SECONDS,
                          stdin=subprocess.DEVNULL, **kwargs)
    if check and done.returncode != 0:
        fail("%s exited %d\n%s%s" % (" ".join(args), done.returncode, done.stdout, done.stderr))
    return done


def own_group_dying_with_us():
    """In the child: a process group of its own, killed if this script is (a test timeout)."""
    os.setsid()
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """A DAV server on a free loopback port, its storage in `root`."""
    name = "radicale"
    calendar = "/me/dates/"
    addressbook = "/me/contacts/"

    def __init__(self, root, env):
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        self.log = open(os.path.join(root, self.name + ".log"), "w")
        self.process = subprocess.Popen(self.command(root), env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        preexec_fn=own_group_dying_with_us)
        deadline = time.monotonic() + STEP_SECONDS
        while True:
            if self.process.poll() is not None:
                fail("%s ended at start:\n%s" % (self.name, open(self.log.name).read()))
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    fail("%s did not listen within %d s" % (self.name, STEP_SECONDS))
                time.sleep(0.1)
        self.make_collections()

    def command(self, root):
        config = os.path.join(root, "radicale.conf")
        with open(config, "w") as f:
            f.write("[server]\nhosts = 127.0.0.1:%d\n[auth]\ntype = none\n[rights]\ntype = owner_only\n"
                    "[storage]\nfilesystem_folder = %s\n[web]\ntype = none\n"
                    "[logging]\nlevel = warning\n" % (self.port, os.path.join(root, "storage")))
        return ["radicale", "--config", config]

    def make_collections(self):
        self.make_collection(self.calendar, "calendar")
        self.make_collection(self.addressbook, "addressbook")

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=STEP_SECONDS)
        try:
            headers = dict(headers or {}, Authorization="Basic " + CREDENTIALS)
            connection.request(method, path, body=body, headers=headers)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def make_collection(self, path, kind):
        resource = {"calendar": "<C:calendar xmlns:C='urn:ietf:params:xml:ns:caldav'/>",
                    "addressbook": "<A:addressbook xmlns:A='urn:ietf:params:xml:ns:carddav'/>"}
        body = ("<?xml version='1.0'?><D:mkcol xmlns:D='DAV:'><D:set><D:prop><D:resourcetype>"
                "<D:collection/>%s</D:resourcetype></D:prop></D:set></D:mkcol>" % resource[kind])
        status, answer = self.request("MKCOL", path, body, {"Content-Type": "application/xml"})
        if status != 201:
            fail("MKCOL %s: %d %s" % (path, status, answer))

    def items(self, path):
        """Every item of the collection: its text, by href."""
        status, answer = self.request("PROPFIND", path, "<?xml version='1.0'?><D:propfind "
                                      "xmlns:D='DAV:'><D:prop><D:getetag/></D:prop></D:propfind>",
                                      {"Depth": "1", "Content-Type": "application/xml"})
        if status != 207:
            fail("PROPFIND %s: %d" % (path, status))
        hrefs = [e.text for e in ET.fromstring(answer).iter("{DAV:}href")]
        items = {}
        for href in hrefs:
            if href.rstrip("/") == path.rstrip("/"):
                continue
            status, text = self.request("GET", href)
            if status != 200:
                fail("GET %s: %d" % (href, status))
            items[href] = text.decode("utf-8")
        return items


class Xandikos(Server):
    """Xandikos, which makes a calendar and an address book of its own at start."""
    name = "xandikos"
    calendar = "/user/calendars/calendar/"
    addressbook = "/user/contacts/addressbook/"

    def command(self, root):
        return ["xandikos", "-d", os.path.join(root, "xandikos"), "--defaults", "-l", "127.0.0.1",
                "-p", str(self.port)]

    def make_collections(self):
        pass
