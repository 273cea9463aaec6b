"""scipy_one_off.py FILE M COUNT: SciPy's splprep interpolating the M points
that one_off_fits wrote to FILE, COUNT times (0: only the imports), for a
whole-process comparison with one_off_fits.
"""
import sys

import numpy as np
from scipy.interpolate import splprep


def main():
    path, m, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    data = np.fromfile(path, dtype=np.float64)
    u = data[:m]
    x = data[m:].reshape(m, 3).T.copy()
    for _ in range(count):
        splprep(x, u=u, k=3, s=0.0, quiet=1)


if __name__ == "__main__":
    main()
