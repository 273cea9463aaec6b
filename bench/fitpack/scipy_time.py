"""Times SciPy's splprep on the benchmark's data, for the ratio the fitpack
benchmark reports. Arguments: a file of raw doubles (m parameters, then m
points of idim values), m, idim, k, s. Prints the best processor time of
several runs in ms.
"""
import sys
import time

import numpy as np
from scipy.interpolate import splprep


def main():
    path, m, idim, k, s = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
    data = np.fromfile(path, dtype=np.float64)
    u = data[:m]
    x = data[m:].reshape(m, idim).T.copy()
    best = float("inf")
    runs = 0
    start = time.process_time()
    while runs < 3 or (runs < 50 and time.process_time() - start < 2.0):
        t0 = time.process_time()
        splprep(x, u=u, k=k, s=s, quiet=1)
        best = min(best, time.process_time() - t0)
        runs += 1
    print(f"{best * 1000.0:.6f}")


if __name__ == "__main__":
    main()
