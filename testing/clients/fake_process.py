"""tarnwell_fake started as a process for the client tests beside this file:
it writes its PKI into a fresh directory, prints its endpoints as one JSON
line, and stops when its standard input is closed."""
import json
import os
import subprocess


class FakeProcess:
    """`program` with `--seed seed`, its PKI under `directory`/pki."""

    def __init__(self, program, seed, directory):
        pki = os.path.join(directory, "pki")
        os.mkdir(pki, 0o700)
        self.process = subprocess.Popen(
            [program, "--seed", seed, "--pki-dir", pki],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        self.endpoints = json.loads(self.process.stdout.readline())

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
